// The busy and progress strip in its rows and the date and time rows, as
// the editors and pop-ups show them.

#include "Shots.h"
#include "com/components/controls/DateTimeControl.h"
#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/model/AppModel.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDate>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The catalogues of the run keep only the pictures of the first profile's
// density class; the tour goes through every class, so it reads each
// picture from a catalogue made for the class it draws.
QPixmap pictureFor(const IconCatalogueDefinition &definition, const char *key)
{
    const AppModel &app = AppModel::getInstance();
    // The catalogue lasts only for this call. The pixmap made from its image is a separate object
    // and stays valid after the return.
    const IconCatalogue catalogue(definition, app.deviceRes);
    return QPixmap::fromImage(
        catalogue.icon(QLatin1StringView(key), app.deviceRes, app.otherIcon()));
}

class ControlSheet : public Screen
{
public:
    // Stacks three strips and two rows, with a stretch above and below that keeps them in the
    // middle of the screen. The gaps follow the row height: 60 gives 20.
    explicit ControlSheet(int rowHeight)
        : Screen(QStringLiteral("ControlSheet"))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF4));
        setPalette(p);
        auto *column = new QVBoxLayout(this);
        column->setSpacing(rowHeight / 3);
        column->addStretch(1);

        // Left as it is built, to show the strip's initial form; the other two are changed after
        // they are added.
        auto *busy = addStrip(column);
        Q_UNUSED(busy);

        auto *sharing = addStrip(column);
        sharing->loadingLbl()->setText(QStringLiteral("Sharing note..."));
        sharing->btnCancel1()->show();

        auto *upload = addStrip(column);
        upload->startUpload(QStringLiteral("Uploading file.."));
        // Sent after startUpload(), so the strip is already in its upload form when the progress
        // of 40 arrives.
        upload->showTransferProgress(QStringLiteral("TRANSFER_PROGRESS^40"));

        auto *date = new DateTimeControl(
            QStringLiteral("DATE"), QDate(2014, 9, 5).startOfDay(), QString(), this);
        date->picture()->setPixmap(pictureFor(CardIconModel::DEFINITION, "DATE"));
        // The date value is only midnight; the time to show is passed separately as text. Fixed
        // values keep the picture the same on any day.
        auto *time = new DateTimeControl(QStringLiteral("TIME"), QDate(2014, 9, 5).startOfDay(),
            QStringLiteral("10:30 AM"), this);
        time->picture()->setPixmap(pictureFor(CardIconModel::DEFINITION, "TIME"));
        for (DateTimeControl *row : { date, time }) {
            // A plain child widget does not paint its palette's window colour by itself, so
            // without this the white set below would not show.
            row->setAutoFillBackground(true);
            QPalette rp = row->palette();
            rp.setColor(QPalette::Window, Qt::white);
            row->setPalette(rp);
            row->setFixedHeight(rowHeight);
            column->addWidget(row);
        }
        column->addStretch(1);
    }

private:
    // Gives both cancel buttons their picture up front, so a caller can show either form. The
    // strip is returned for further set-up but belongs to the sheet, its parent.
    WorkingLabel *addStrip(QVBoxLayout *column)
    {
        auto *strip = new WorkingLabel(this);
        const QPixmap cancel = pictureFor(HeaderIconModel::DEFINITION, "Cancel");
        strip->btnCancel1()->setPicture(cancel.toImage());
        strip->btnCancel2()->setPicture(cancel.toImage());
        // The alignment keeps the strip at its own width; without it the column would stretch it
        // from side to side.
        column->addWidget(strip, 0, Qt::AlignHCenter);
        return strip;
    }
};

// The names are compared exactly, including case. Any density not listed falls through to 60, so
// an unknown name still gets a usable height.
int rowHeightFor(const QString &density)
{
    if (density == QLatin1String("LOW"))
        return 50;
    if (density == QLatin1String("MEDIUM"))
        return 55;
    if (density == QLatin1String("VERY_HIGH"))
        return 70;
    if (density == QLatin1String("VERY_VERY_HIGH"))
        return 90;
    return 60;
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "controls", Qt::Vertical,
            [](Stage &s) {
                // Read when the shot is drawn, not when it is registered, since the density
                // changes with the profile.
                const int rowHeight = rowHeightFor(AppModel::getInstance().deviceRes);
                s.screens()->pushScreen([rowHeight] { return new ControlSheet(rowHeight); });
            } },
    };
} };

} // namespace
