/*
 * Runs the screenshot mode from the command line to the finished files. The arguments give the
 * folder, a Stage prepares the environment, and run() renders the list of states through the
 * preview namespace. The Stage has to come before the application object, since Qt and fontconfig
 * read those variables as they start, and it has to live until rendering is over because its font
 * configuration is deleted with it.
 */
#include "Renderer.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <system_error>

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWidget>

#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/views/ProgramFonts.h"
#include "PendrowelDisplay/views/SettingsTab.h"
#include "TolvoStream/updater/Updater.h"
#include "core/Json.h"
#include "core/ServiceOrigin.h"

namespace {

// Higher than the 1.0.0 that the preview services give as the running version, so the sample reads
// as a newer release.
const std::string updateVersion = "1.0.1";
const std::string updateNotes = "Steadier picture on weak signal.";

// The folder that holds the program's own fonts, as the program looks for them; empty when none
// does.
QString fontsFolder()
{
    // A failed read is not reported: the path is then empty, and the folders are worked out from
    // an empty string.
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const QStringList folders =
        ProgramFonts::folders(QString::fromStdString(executable.parent_path().string()));
    const QStringList files = Typeface::fileNames();
    for (const QString &folder : folders) {
        for (const QString &file : files) {
            // One of the program's font files is enough to choose a folder, and the first such
            // folder in the given order wins.
            if (QFileInfo(QDir(folder).filePath(file)).isFile()) {
                return folder;
            }
        }
    }
    return {};
}

// Works through the text once, character by character, so the ampersands it adds are not escaped
// again. A folder named A&B becomes A&amp;B, where the bare ampersand would make the configuration
// invalid XML.
std::string escapedForXml(const std::string &text)
{
    std::string escaped;
    for (const char character : text) {
        switch (character) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

// The release a sample manifest announces, read as the updater reads the service's.
std::optional<Updater::Release> sampleRelease(const std::string &origin)
{
    // The address is built on the same origin whose host is passed to the parser, so the two match
    // for any build. The digest has 64 characters, the length of a SHA-256 in hexadecimal.
    const Json manifest = {
        {"version", updateVersion},
        {"url", origin + "/mac/download/Pendrowel-Display-" + updateVersion + ".zip"},
        {"sha256", std::string(64, '0')},
        {"size", 1},
        {"notes", updateNotes},
    };
    return Updater::parse(manifest.dump(), hostOf(origin));
}

std::function<void(Model &)> linkedAndHearing()
{
    return [](Model &model) {
        model.setLinkedCount(1);
        model.setCanHear(true);
    };
}

} // namespace

std::optional<std::string> Renderer::folderFrom(std::span<const std::string> arguments)
{
    // Adding 1 to the index, and not taking 1 from the size, keeps the test right for an empty
    // list, where the unsigned subtraction would wrap round. For "-renderMenus" followed by
    // "shots" the result is "shots".
    for (std::size_t index = 0; index + 1 < arguments.size(); ++index) {
        if (arguments[index] == renderSwitch) {
            return arguments[index + 1];
        }
    }
    return std::nullopt;
}

std::optional<std::string> Renderer::folderFrom(int argc, const char *const *argv)
{
    // Leaves out the program's name. With an argc of 0 both ends of the range are argv, and the
    // list is empty.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    return folderFrom(arguments);
}

Renderer::Stage::Stage()
{
    // The final 0 keeps a platform that is already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char *temporary = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the name it chose over the six X characters,
    // so the pattern must be a string that can be changed.
    std::string pattern =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/pendrowel-render-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        return; // the machine's fonts then stand in for the program's
    }
    // Set only once the folder exists; the destructor takes an empty path to mean that there is
    // nothing to remove.
    m_folder = pattern;
    const std::filesystem::path config = m_folder / "fonts.conf";
    std::ofstream file(config);
    file << "<?xml version=\"1.0\"?>\n"
            "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<fontconfig>\n";
    if (const QString folder = fontsFolder(); !folder.isEmpty()) {
        file << "  <dir>" << escapedForXml(folder.toStdString()) << "</dir>\n";
    }
    // Keeping the font cache inside the temporary folder lets it go with the stage and leaves the
    // user's own cache alone.
    file << "  <cachedir>" << escapedForXml((m_folder / "cache").string()) << "</cachedir>\n"
         << "</fontconfig>\n";
    // Closing flushes what is still buffered, so the test after it covers the whole file. Only a
    // complete file is put to use, and it then replaces a FONTCONFIG_FILE set earlier.
    file.close();
    if (file) {
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
    }
}

Renderer::Stage::~Stage()
{
    if (!m_folder.empty()) {
        // The form with an error code doesn't throw when something can't be removed, which matters
        // in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

std::vector<preview::State> Renderer::states()
{
    using preview::State;
    // The names become file names, so they must differ, or a later picture would replace an
    // earlier one. Each setter starts from a fresh model and has to set everything its picture
    // needs; nothing carries over from the state before.
    std::vector<State> states = {
        {"menu-waiting",
         [](Model &model) {
             model.setLinkedCount(1);
             model.setWaitingRoom("ABC234");
         },
         preview::menu},
        {"menu-update",
         [](Model &model) {
             // linkedAndHearing() returns a function, hence the second pair of parentheses that
             // applies it to this model.
             linkedAndHearing()(model);
             model.setUpdate(sampleRelease(model.services().origin));
         },
         preview::menu},
        {"menu-idle", linkedAndHearing(), preview::menu},
        {"menu-link",
         [](Model &model) {
             model.setLinkedCount(0);
             model.setLinkCode(LinkingFlow::qr(model.services().origin + "/l/preview"));
         },
         preview::menu},
        {"menu-link-number",
         [](Model &model) {
             model.setLinkedCount(0);
             model.setLinkNumber("418 207");
         },
         preview::menu},
        {"menu-connecting",
         [](Model &model) {
             model.setLinkedCount(1);
             model.setBusy(true);
         },
         preview::menu},
        {"menu-compare",
         [](Model &model) {
             model.setLinkedCount(1);
             model.setCheckNumber("956 027");
         },
         preview::menu},
        {"menu-live",
         [](Model &model) {
             model.setLinkedCount(1);
             model.setRunning(true);
             model.setDetail(
                 "computer  1306x746  captured 30 fps  sent 30 fps  1.4 Mbps  round trip 41 ms");
             SessionNumbers numbers;
             numbers.width = 1306;
             numbers.height = 746;
             numbers.level = 2;
             numbers.receiver["jitterBufferMs"] = 118;
             model.setNumbers(std::move(numbers));
         },
         preview::menu},
    };
    // The tabs come from the shared list, so a tab added there gets its picture without a change
    // here.
    for (const SettingsTab tab : allSettingsTabs) {
        states.push_back(
            {"settings-" + std::string(key(tab)), linkedAndHearing(), preview::settings(tab)});
    }
    states.push_back({"setup", [](Model &model) { model.setLinkedCount(1); }, preview::setup});
    return states;
}

int Renderer::run(const std::string &folder)
{
    std::error_code ignored;
    // If the folder can't be made, the run still goes on, and the failure shows as a "could not
    // render" line for each state.
    std::filesystem::create_directories(folder, ignored);
    // Preview models keep no log: what their stand-ins answer them (the update check finds no
    // network) is no news to whoever renders. Warnings still show; QT_LOGGING_RULES overrides.
    QLoggingCategory::setFilterRules(
        QStringLiteral("pendrowel.*.debug=false\npendrowel.*.info=false"));
    preview::renderAll(states(), folder, std::cout);
    // The status is 0 even when a picture failed, so a caller that needs to know must read the
    // printed lines.
    return 0;
}
