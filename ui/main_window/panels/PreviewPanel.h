#pragma once
// The preview of the main window: the picture Image1 with its two scroll bars,
// the read-outs XPos, YPos and ZPosmm, the job displays over its bottom left
// corner, the canvas with the background copy (BildPuffer), the preview pass,
// the pan timer and the hand cursors. It redraws when the script editor asks
// for it and when a view control changes.
#include "core/script_editor.h"
#include "preview/preview.h"
#include "ui/state/MainState.h"
#include "render/qimage_canvas.h"

#include <QCursor>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QScrollBar;

namespace tarvelo {

class Prompter;
class PreviewImage;

class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    // The panel reads the script from editor and the job flags, the tool and the
    // pan anchor from state; messages about undrawable lines go to prompter.
    PreviewPanel(ScriptEditor& editor, MainState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~PreviewPanel() override;

    enum class Step { Gitter, NullPunkt, Path };

    // ---- drawing ------------------------------------------------------------
    // Background: grid, frame and Z gauge, and its copy BildPuffer.
    void MachGitter();
    // Zero-point marker and workpiece outline; the read-outs go to the zero point.
    void MachNullPunkt();
    // The preview pass over the whole script (with the job flags of state).
    // While a job runs this draws the whole picture as a held job shows it
    // (the path yellow, the lines run black, the pen where the next line goes
    // on), so a resize, zoom, scroll or pan keeps what the job has drawn.
    void NeuZeichnen();
    // The job's line Zeile, just run, from where the last one ended.
    void drawJobLine();
    // All three, as after a change of the view.
    void redrawAll();
    // The preview draws this list (a G-code file as converted) instead of the
    // script from now on, and redraws; showScript() goes back to the script.
    void showExpandedList(std::shared_ptr<const LineTable> list);
    void showScript();
    bool showsExpandedList() const { return listShown_; }

    // Drawing one new element at once, for the command dialogs: draw is called
    // with the picture's canvas (the pen standing where the drawn path ends,
    // pen colour and width as the last drawing left them), the read-outs (XPos,
    // YPos in pixels and ZPosmm, which draw moves on as the element goes) and
    // the view as it stands (zoom, tool). Afterwards the read-outs and the
    // picture are shown. Nothing else is drawn: the element lands on top of
    // the current picture until the next full redraw.
    void drawElement(const std::function<void(Canvas&, Readouts&, const ViewState&)>& draw);

    // ---- view ---------------------------------------------------------------
    // The zoom bar moved: background, marker, pass, then the scroll maxima
    // (a lowered maximum moves its position, which redraws again).
    void setZoom(int zoom);
    int zoom() const { return zoom_; }
    // A tool of the tool menu was chosen (0 for "Ohne").
    void setFraeser(int diameter);
    // "Reframe": both offsets to 0 and a redraw; nothing while Aktiv.
    void reframe();
    // What the zero-point and workpiece windows edit; redraw afterwards.
    ZeroPointAndWorkpiece& zeroPointAndWorkpiece() { return zeroPoint_; }
    // The view as the controls stand now.
    ViewState viewState() const;
    // One pan step with the mouse at this screen position.
    void panStep(const QPoint& mouse);
    // Gives the picture this size and places the scroll bars and displays around
    // it; the panel takes the picture plus the scroll bars. Does not redraw.
    void setImageSize(int width, int height);

    // ---- what the preview shows -------------------------------------------
    const QImage& BildPuffer() const { return canvas_.keptCopy(); }
    const QImage& picture() { return canvas_.image(); }
    // The expanded list of the last pass.
    LineView pufferBox() const { return pass_.expandedList(); }
    // The script as the passes expand it (built now if the script changed
    // since the last pass), for the job that runs what the preview draws.
    ExpandedScript expandedScript() { return pass_.expansion(editor_.lines()); }
    std::uint64_t pufferBoxVersion() const { return pass_.listVersion(); } // changes with the list
    const Readouts& readouts() const { return readouts_; }
    // Drops the background copy when the program closes.
    void releaseBildPuffer() { canvas_.dropCopy(); }

    PreviewImage* Image1() const { return Image1_; }
    QScrollBar* ScrollBarX() const { return ScrollBarX_; }
    QScrollBar* ScrollBarY() const { return ScrollBarY_; }
    QTimer& Timer1() { return Timer1_; }
    const QCursor& handCursor() const { return handA_; }
    const QCursor& grabCursor() const { return handB_; }
    // The job displays (XWertIst, XWertSoll, ..., PauseSoll), hidden until a job runs.
    QLabel* jobDisplay(const QString& name) const;
    // Shows or hides every job display and its label.
    void showJobDisplays(bool shown);
    // Where the zero-point marker is drawn in the picture, in pixels.
    QRect markerArea() const;

signals:
    // A drawing step has run.
    void drawn(PreviewPanel::Step step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeReadouts();
    void makeJobDisplays();
    void placeJobDisplays();
    void scriptChanged(const ScriptChange& change);
    void showReadouts();
    void showPicture();
    void reportPreviewError(const std::string& message);
    void mouseDown();
    void mouseUp();

    ScriptEditor& editor_;
    MainState& state_;
    Prompter& prompter_;
    ZeroPointAndWorkpiece zeroPoint_;
    int zoom_;

    QImageCanvas canvas_;
    PreviewPass pass_;
    bool listShown_ = false; // showExpandedList in force
    Readouts readouts_;
    std::string lastPreviewError_; // the last error shown, so a resize does not repeat it
    QCursor handA_;
    QCursor handB_;
    QTimer Timer1_;
    bool panning_ = false;
    bool jobLine_ = false; // drawJobLine is drawing
    int linesDrawn_ = 0;   // lines of the running job drawn black so far

    PreviewImage* Image1_ = nullptr;
    QScrollBar* ScrollBarX_ = nullptr;
    QScrollBar* ScrollBarY_ = nullptr;
    QWidget* readOuts_ = nullptr;
    QLabel* XPos_ = nullptr;
    QLabel* YPos_ = nullptr;
    QLabel* ZPosmm_ = nullptr;
    struct JobDisplay {
        QWidget* widget;
        int x;
        int fromBottom; // distance of its top from the picture's bottom edge
    };
    std::vector<JobDisplay> jobDisplays_;
};

} // namespace tarvelo
