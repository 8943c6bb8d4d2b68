#pragma once

#include <map>

#include <QByteArray>
#include <QString>

#include "PendrowelDisplay/kit/TemplateImage.h"
#include "SettingsTab.h"

// The Settings window's tab icons, drawn from small SVG texts. Main thread only.
namespace Glyph {

// The SVG text of each tab's icon, by the tab's key.
const std::map<QString, QByteArray> &drawings();

// The tab's icon, 24 × 24, decoded once and then the same object for the life of the process; null
// for a drawing that does not decode (tried again on the next call).
const TemplateImage *image(SettingsTab tab);

} // namespace Glyph
