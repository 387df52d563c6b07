/*
 * Builds the G-code list in the window's area, puts the shared run-from-line menu item into its
 * context menu, and gives the view every command button and menu item that edits the script so it
 * can switch them off while a file is open. The view then goes to the job controls, the file
 * commands open G-code converted with the machine settings, and one more document listener frames
 * each opened part in the preview.
 */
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
    auto* view = new GcodeView(GcodeViewParts{place.files, place.panel, place.scriptList, *list, place.statusBar,
                                              place.prompter, std::move(editing)},
                               parent);
    // Done before any file opens, so the run-from-line item follows the view's changed signal from
    // the first file on.
    place.job.setGcodeView(view);
    place.files.openGcodeWith(place.settings);
    // An opened file's part is framed in the preview, after the G-code view
    // (an earlier listener) has put its list there.
    PreviewPanel* panel = &place.panel;
    // The stored listener outlives this call, so it captures pointers to the objects rather than
    // the place reference; zoomBar is null when the area has no slider of that name and is passed
    // on as it is.
    QSlider* zoomBar = place.area.findChild<QSlider*>(QStringLiteral("TrackBarZoom"));
    const MachineSettings* settings = &place.settings;
    place.files.addDocumentListener([panel, zoomBar, settings](FileCommands::DocumentChange change) {
        if (change == FileCommands::DocumentChange::GcodeOpened)
            framePartInPreview(*panel, zoomBar, *settings);
    });
    return {list, view};
}

} // namespace tarvelo
