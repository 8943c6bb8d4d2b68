#include <gtest/gtest.h>

#include "PendrowelDisplay/views/ProgramFonts.h"

// An installed copy shows only what its bundle holds; a copy run from the build folder looks
// beside it first, then (in a development build) in the repository.
TEST(ProgramFonts, ABundledCopyLooksOnlyInItsBundle)
{
    EXPECT_EQ(ProgramFonts::folders(QStringLiteral("/opt/Pendrowel Display.app/Contents/MacOS")),
              QStringList{QStringLiteral("/opt/Pendrowel Display.app/Contents/Resources/fonts")});
    const QStringList outside = ProgramFonts::folders(QStringLiteral("/work/build/src"));
    ASSERT_FALSE(outside.isEmpty());
    EXPECT_EQ(outside.first(), QStringLiteral("/work/build/Resources/fonts"));
}
