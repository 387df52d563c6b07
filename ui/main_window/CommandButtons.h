#pragma once
// Widgets that the main window and the floating toolbar make alike.
#include "ui/main_window/ButtonTable.h"
#include "ui/widgets/Look.h"

#include <QFont>
#include <QObject>

#include <functional>
#include <map>

class QAction;
class QToolButton;
class QSlider;
class QWidget;

namespace tarvelo {

// One action per command button of the table, shared by the main window's
// button and its toolbar copy: objectName, tool tip, caption and picture from
// the table. Every action starts disabled; whoever gives a command its
// feature connects to triggered() and enables the action, so a button whose
// feature is not there cannot be clicked.
class CommandActions : public QObject {
    Q_OBJECT
public:
    explicit CommandActions(QObject* parent = nullptr);
    // The action of the button with this name; nullptr for an unknown name.
    QAction* action(const QString& name) const;
    // Connects the action to handler and enables it.
    void provide(const QString& name, std::function<void()> handler);

private:
    std::map<QString, QAction*> actions_;
};

// One command button showing action (which gives it tool tip, caption, picture
// and enabled state); objectName and size from the table.
QToolButton* makeCommandButton(const CommandButtonInfo& info, QAction* action, QWidget* parent);

// The zoom bar: 2 to 50, position 5, a tick every 10, hint "Zoom".
QSlider* makeZoomBar(QWidget* parent);

// Places the buttons and the zoom bar of the four rows with the area's top
// left corner at (left, top).
void placeCommandRows(QWidget* owner, int left, int top);

} // namespace tarvelo
