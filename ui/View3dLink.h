#pragma once
// The 3-D view wired into the main window: the item "3D-Ansicht..." of the
// menu "Ansicht" opens it; while it is shown it follows the preview (a new
// expanded list, a G-code file opened, the travel per pulse changed) and a
// running job (the lines run so far and the tool, from the main window's
// state as the job reports it).
#include <QObject>

#include <array>
#include <cstdint>
#include <string>

class QAction;

namespace tarvelo {

class MachineSettings;
class PreviewPanel;
class TForm1;
class View3dWindow;
struct MainState;

class View3dLink final : public QObject {
    Q_OBJECT
public:
    // Adds the menu item to form's "Ansicht" menu.
    View3dLink(TForm1& form, const MachineSettings& settings);

    // Opens the window (made at the first opening) and brings it to the front.
    void open();
    // The window once it was opened, else null.
    View3dWindow* window() const { return window_; }
    QAction* menuItem() const { return item_; }

private:
    void follow();
    void placeBesideMainWindow();

    TForm1& form_;
    PreviewPanel& panel_;
    const MainState& state_;
    const MachineSettings& settings_;
    QAction* item_ = nullptr;
    View3dWindow* window_ = nullptr;
    bool built_ = false;
    std::uint64_t version_ = 0;
    bool listShown_ = false;
    std::array<std::string, 3> travels_;
};

} // namespace tarvelo
