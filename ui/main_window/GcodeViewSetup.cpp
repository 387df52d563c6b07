#include "ui/main_window/GcodeViewSetup.h"

#include "core/file_commands.h"
#include "ui/main_window/CommandButtons.h"
#include "ui/main_window/GcodeView.h"
#include "ui/main_window/JobControls.h"
#include "ui/main_window/panels/GcodeList.h"
#include "ui/main_window/PartFraming.h"

#include <QAction>
#include <QMenu>
#include <QSlider>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace tarvelo {

GcodeViewMade setUpGcodeView(const GcodeViewPlace& place, QObject* parent)
{
    const auto menuItem = [&place](const char* name) {
        return place.menuBar.findChild<QAction*>(QString::fromUtf8(name));
    };
    auto* list = new GcodeList(&place.area);
    list->contextMenu()->addAction(menuItem("MenuAbMarkierterZeile"));
    std::vector<QAction*> editing;
    for (const char* name : {"ColorButton2", "ColorButton3", "ColorButton12", "ColorButton15", "ColorButton5",
                             "ColorButton14", "ColorButton11", "ColorButton8", "ColorButton9", "ColorButton16",
                             "ColorButton17", "SaveButton"})
        editing.push_back(place.actions.action(QString::fromUtf8(name)));
    for (const char* name : {"MenuHinzuladen", "MenuSpeichern", "MenuSpeichernUnter"})
        editing.push_back(menuItem(name));
    auto* view = new GcodeView(GcodeViewParts{place.settings, place.panel, place.scriptList, *list, place.statusBar,
                                              place.prompter, std::move(editing)},
                               parent);
    place.job.setGcodeView(view);
    // An opened file's part is framed in the preview.
    PreviewPanel* panel = &place.panel;
    QSlider* zoomBar = place.area.findChild<QSlider*>(QStringLiteral("TrackBarZoom"));
    const MachineSettings* settings = &place.settings;
    place.files.setGcodeOpener([view, panel, zoomBar, settings](const std::string& path, std::string* failure) {
        if (!view->open(path, failure))
            return false;
        framePartInPreview(*panel, zoomBar, *settings);
        return true;
    });
    return {list, view};
}

} // namespace tarvelo
