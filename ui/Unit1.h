#pragma once
// The main window: the script list, the preview, the command buttons and the
// menus. It owns the state the other windows share, the preview's images and
// the floating toolbar, help and About windows.
#include "core/machine_settings.h"
#include "core/script_file.h"
#include "preview/preview.h"
#include "ui/MainState.h"
#include "ui/qimage_canvas.h"

#include <QCursor>
#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QListWidget;
class QMenu;
class QScrollBar;
class QSlider;
class QToolButton;

namespace tarvelo {

class Port;
class Prompter;
class PreviewImage;
class TFormToolbar;
class TFormAnleitung;
class TFormUeber;

// What the main window is handed from outside.
struct MainWindowSeams {
    MachineSettings& settings; // shared with the settings window, edited live
    Port& port;                // the machine
    Prompter& prompter;        // every message box
    std::string iniPath;       // the settings file
    std::string workDir;       // folder of the executable
    std::string scriptFile;    // script named on the command line, empty for none
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(MainWindowSeams seams, QWidget* parent = nullptr);
    ~TForm1() override;

    MainState& state() { return state_; }
    const MainState& state() const { return state_; }
    WorkingLists& lists() { return lists_; }
    ZeroPointAndWorkpiece& zeroPointAndWorkpiece() { return zeroPoint_; }
    MachineSettings& settings() { return seams_.settings; }
    Port& port() { return seams_.port; }
    Prompter& prompter() { return seams_.prompter; }
    const std::string& iniPath() const { return seams_.iniPath; }

    // The background copy and the picture the preview shows, both the size of Image1.
    const QImage& BildPuffer() const { return canvas_.keptCopy(); }
    const QImage& picture() { return canvas_.image(); }
    // The expanded script of the last preview pass, which the job runs.
    const std::vector<std::string>& pufferBox() const { return pass_.expandedList(); }
    // The read-outs XPos, YPos and ZPosmm as the last drawing left them.
    const Readouts& readouts() const { return readouts_; }
    // The view as the controls and the zero-point and workpiece values stand now.
    ViewState viewState() const;
    // Shows the picture again after it was drawn into.
    void showPicture();

    // The drawing steps of the preview (grid, zero-point marker, tool path).
    virtual void MachGitter();
    virtual void MachNullPunkt();
    virtual void NeuZeichnen();

    // Saving the script as the save button does; returns whether it was saved.
    void setSaveHandler(std::function<bool()> save) { save_ = std::move(save); }

    // The script lines as the list shows them.
    std::vector<std::string> scriptLines() const;
    // Replaces the script by the file's lines and makes it the current file.
    // A file that cannot be read is reported and changes nothing.
    bool loadScriptFile(const std::string& path);
    TextEncoding scriptEncoding() const { return scriptEncoding_; }

    // One step of panning with the mouse at this screen position.
    void panStep(const QPoint& mouse);
    // A second start handed over its parameters: load the file if one is named,
    // then bring this window to the front.
    void receiveHandOver(const QString& fileName);

    QListWidget* ListBox1() const { return ListBox1_; }
    QSlider* TrackBarZoom() const { return TrackBarZoom_; }
    QScrollBar* ScrollBarX() const { return ScrollBarX_; }
    QScrollBar* ScrollBarY() const { return ScrollBarY_; }
    PreviewImage* Image1() const { return Image1_; }
    QToolButton* commandButton(const QString& name) const;
    QAction* toolbarAction() const { return Toolbar1_; }
    TFormToolbar* toolbarWindow() const { return toolbar_; }
    QTimer& Timer1() { return Timer1_; }
    const QCursor& handCursor() const { return handA_; }
    const QCursor& grabCursor() const { return handB_; }

    QMenu* menuDatei() const { return Datei_; }
    QMenu* menuWerkzeug() const { return Werkzeug_; }
    QMenu* menuExtras() const { return Extras_; }
    QMenu* menuHilfe() const { return Hilfe_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeControls();
    void makePreview(QWidget* area);
    void makeJobDisplays(QWidget* area);
    void makeMenus();
    void makeZoomMenu();
    void makeToolMenu(QMenu* menu);
    void connectToolbar();
    void loadCursors();

    void FormShow();
    void applyStartSettings(const StartSettings& start);
    void switchOutputsOff();
    void layoutControls();
    void writeWindowState();
    void showReadouts();
    void reportPreviewError(const std::string& message);

    void TrackBarZoomChange(int zoom);
    void ColorButton1Click();
    void ToolbarClick();
    void toolbarClosedByUser();
    void Image1MouseDown();
    void Image1MouseUp();
    void showHelp();
    void showAbout();

    MainWindowSeams seams_;
    MainState state_;
    WorkingLists lists_;
    ZeroPointAndWorkpiece zeroPoint_;
    TextEncoding scriptEncoding_ = TextEncoding::Windows1252;
    std::function<bool()> save_;

    QImageCanvas canvas_;
    PreviewPass pass_;
    Readouts readouts_;
    std::string lastPreviewError_; // the last error shown, so a resize does not repeat it
    QCursor handA_;
    QCursor handB_;
    QTimer Timer1_;
    bool shown_ = false;
    bool panning_ = false;
    int listExtraWidth_ = 0; // 312 while the floating toolbar replaces the buttons

    QWidget* area_ = nullptr;
    PreviewImage* Image1_ = nullptr;
    QScrollBar* ScrollBarX_ = nullptr;
    QScrollBar* ScrollBarY_ = nullptr;
    QListWidget* ListBox1_ = nullptr;
    QSlider* TrackBarZoom_ = nullptr;
    QWidget* readOuts_ = nullptr;
    struct JobDisplay {
        QWidget* widget;
        int x;
        int fromBottom; // distance of its top from the preview's bottom edge
    };
    std::vector<JobDisplay> jobDisplays_;
    QLabel* machineLabel_ = nullptr;

    QMenu* Datei_ = nullptr;
    QMenu* Ansicht_ = nullptr;
    QMenu* Werkzeug_ = nullptr;
    QMenu* Extras_ = nullptr;
    QMenu* Hilfe_ = nullptr;
    QAction* Toolbar1_ = nullptr;
    QActionGroup* tools_ = nullptr;

    TFormToolbar* toolbar_ = nullptr;
    TFormAnleitung* anleitung_ = nullptr;
    TFormUeber* ueber_ = nullptr;
};

} // namespace tarvelo
