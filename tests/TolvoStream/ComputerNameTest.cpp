/*
 * Checks which name computerName reports for a machine information file: the value of its last
 * PRETTY_HOSTNAME line, or the machine's host name when the file, the key or a usable value is
 * absent.
 */
#include <fstream>

#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TolvoStream/session/ComputerName.h"

namespace {

TEST(ComputerName, IsThePrettyHostNameElseTheHostName)
{
    struct Case
    {
        std::string name;
        std::optional<std::string> file; // none: there is no machine information file
        std::optional<std::string> pretty; // none: the host name
    };

    const std::vector<Case> cases{
        {"quoted", "PRETTY_HOSTNAME=\"Dana's laptop\"\nCHASSIS=laptop\n", "Dana's laptop"},
        {"single quoted", "PRETTY_HOSTNAME='Kitchen PC'\n", "Kitchen PC"},
        {"bare, last one counts", "PRETTY_HOSTNAME=Old\nPRETTY_HOSTNAME=Studio\n", "Studio"},
        {"without the key", "CHASSIS=desktop\n", std::nullopt},
        {"empty", "PRETTY_HOSTNAME=\"\"\n", std::nullopt},
        {"only spaces", "PRETTY_HOSTNAME=\"   \"\n", std::nullopt},
        {"not UTF-8", "PRETTY_HOSTNAME=\"caf\xe9\"\n", std::nullopt},
        {"no file", std::nullopt, std::nullopt},
    };
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A file per case, named after the case, keeps one case's text from being read by the
        // next; the case without text leaves its path missing.
        const std::filesystem::path path =
            std::filesystem::path(folder.path().toStdString()) / c.name;
        if (c.file) {
            // The temporary stream closes at the end of this statement, so the text is in the file
            // before computerName reads it.
            std::ofstream(path) << *c.file;
        }
        EXPECT_EQ(computerName(path), c.pretty.value_or(QSysInfo::machineHostName().toStdString()));
    }
}

} // namespace
