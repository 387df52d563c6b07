/*
 * Lays out the length rows of a straight-move window in one grid. The heading sits in the first
 * grid row across three columns, then come the optional row headings and, for each row, a label, a
 * field and "mm". The pulse labels of all rows go into one horizontal layout below the last row.
 * Each field is wrapped with its pulse label and its axis's travel setting in a LengthField, which
 * the callers use to check and snap it.
 */
#include "ui/command_windows/StraightMoveLayout.h"

#include "ui/widgets/KeyFilter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvelo {

std::vector<LengthField*> buildStraightMove(QWidget* body, const QString& heading,
                                            const std::vector<LengthRow>& rows,
                                            const MachineSettings& settings, QPushButton* ok)
{
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    // r counts grid rows, and a row heading takes a grid row of its own. With X, Y and a heading
    // over Z, the rows are: heading 0, X 1, Y 2, Z heading 3, Z 4, pulse labels 5.
    int r = 0;
    grid->addWidget(new QLabel(heading, body), r++, 0, 1, 3);
    auto* pulseRow = new QHBoxLayout;
    std::vector<LengthField*> fields;
    for (const LengthRow& row : rows) {
        if (row.heading)
            grid->addWidget(new QLabel(QString::fromUtf8(row.heading), body), r++, 0, 1, 3);
        auto* edit = new QLineEdit(QStringLiteral("0"), body);
        edit->setObjectName(QString::fromUtf8(row.field));
        edit->setFixedWidth(90);
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), body), r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(new QLabel(QStringLiteral("mm"), body), r, 2);
        ++r;
        QLabel* pulses = makePulseLabel(body);
        pulses->setObjectName(QString::fromUtf8(row.pulses));
        pulseRow->addWidget(pulses);
        KeyFilter::install(edit, ok, keys::digitsCommaMinus);
        fields.push_back(new LengthField(edit, pulses, row.travel, settings));
    }
    // The stretch keeps the pulse labels packed at the left of their row.
    pulseRow->addStretch(1);
    grid->addLayout(pulseRow, r, 0, 1, 3);
    return fields;
}

} // namespace tarvelo
