#include "ui/main_window/MainStatusBar.h"

#include "machine/port.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/widgets/StatusBar.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>

#include <algorithm>

namespace tarvelo {
namespace {

// A slim progress bar and the time left at the status bar's right end, while a
// job runs. The bar is as high as a line of the window's font, and the status
// bar as high as the bar and its margins, so no text is cut.
JobProgressDisplays makeProgressDisplays(QMainWindow& window, QStatusBar& status)
{
    auto* bar = new QProgressBar(&window);
    bar->setObjectName(QStringLiteral("FortschrittBalken"));
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    const int lineHeight = bar->fontMetrics().height();
    bar->setFixedSize(bar->fontMetrics().horizontalAdvance(QStringLiteral("00000 von 00000 Zeilen (100 %)")) + 12,
                      lineHeight + 2);
    auto* remaining = new QLabel(&window);
    remaining->setObjectName(QStringLiteral("Restzeit"));
    remaining->setMinimumWidth(remaining->fontMetrics().horizontalAdvance(QStringLiteral("Restzeit: 00:00:00")) + 4);
    status.addPermanentWidget(remaining);
    status.addPermanentWidget(bar);
    status.setFixedHeight(std::max(16, lineHeight + 6));
    return {bar, remaining};
}

} // namespace

JobProgressDisplays makeMainStatusBar(QMainWindow& window, const Port& port, const MachineWorker* worker)
{
    auto* status = new StatusBar(&window);
    window.setStatusBar(status);
    auto* machineLabel = new QLabel(QStringLiteral("Maschine: ") + QString::fromStdString(port.describe()), &window);
    machineLabel->setObjectName(QStringLiteral("MaschineLabel"));
    status->setSizeGripEnabled(false);
    status->addWhole(machineLabel);
    if (worker) {
        auto* realtime = new QLabel(QString::fromStdString(worker->realtime().text()), &window);
        realtime->setObjectName(QStringLiteral("EchtzeitLabel"));
        realtime->setToolTip(QStringLiteral("Ob die Maschinensteuerung mit Echtzeit-Priorität läuft "
                                            "(siehe README: rtkit oder Limits für die Gruppe lp)."));
        status->addWidget(realtime);
    }
    return makeProgressDisplays(window, *status);
}

} // namespace tarvelo
