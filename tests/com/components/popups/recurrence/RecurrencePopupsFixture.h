#pragma once

// A phone stage with the application's back handling, the native test
// double for the notices, and a listener in the place of the editor that
// opened the pop-ups: it records every "TIME_EVENT" answer together with
// the committed fields it reads back at that moment.

#include "com/TOVRA.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/recurrence/RecurrencePopupFrame.h"
#include "com/components/renderers/RadioOptionRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "native/ScriptedNativeBridge.h"
#include "network/NetworkChangeNotice.h"
#include "support/TempAppDir.h"
#include "ui/ListRenderer.h"
#include "ui/PopupManager.h"
#include "ui/Stage.h"

#include <QAbstractAnimation>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <memory>

class RecurrencePopupsTest : public testing::Test
{
public:
    void SetUp() override
    {
        model.clearPopups();
        model.strSelectedRecurrenceOption = QStringLiteral("One-time event");
        model.tempSelectedRecurrenceOption.clear();
        model.strSelectedReminderOption = QStringLiteral("None");
        model.tempSelectedReminderOption.clear();
        model.num = 0;
        model.strSelectedDay.clear();
        model.arrWeekDays.clear();
        useProfile(DeviceProfile::byName(QStringLiteral("phone-high")));
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TIME_EVENT, &editor, [this](const TovraAbstractEvent &e) {
                const auto *d = e.dataAs<OptionDataClass>();
                if (!d) {
                    answers << QStringLiteral("<no payload>");
                    return;
                }
                answers << d->Action + u'/' + d->Mode;
                heardRepeat << model.strSelectedRecurrenceOption;
                heardAlert << model.strSelectedReminderOption;
            });
    }

    void TearDown() override
    {
        app.reset();
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        model.deviceRes = savedRes;
        model.stageWidth = savedWidth;
        model.stageHeight = savedHeight;
    }

    void useProfile(const DeviceProfile &profile, Qt::Orientation turn = Qt::Vertical)
    {
        app.reset();
        stage.reset();
        stage = std::make_unique<Stage>(profile);
        stage->setOrientation(turn);
        PopupStackBinding::bind(*stage);
        app = std::make_unique<TOVRA>(*stage, TOVRA::Parts { {}, &notice });
        app->addedToStage();
        stage->show();
        ResolutionManager resolution(profile);
        model.stageWidth = qMin(profile.size.width(), profile.size.height());
        model.stageHeight = qMax(profile.size.width(), profile.size.height());
    }

    // Opens the pop-up over the stage and lets its creation complete, with
    // the scroll hint run to its end.
    template <typename P> P *open()
    {
        auto *popup = new P;
        popup->open(stage.get(), true);
        settle();
        return popup;
    }

    // The loop's pending steps, then every running animation to its end.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            for (auto *frame : stage->findChildren<RecurrencePopupFrame *>()) {
                if (QVariantAnimation *hint = frame->scrollHintAnimation())
                    hint->setCurrentTime(hint->totalDuration());
                if (QPropertyAnimation *fade = frame->fadeAnimation();
                    fade && fade->state() == QAbstractAnimation::Running)
                    fade->setCurrentTime(fade->totalDuration());
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A tap on the row that shows `name`, scrolled into view first.
    template <typename Row>
    static Row *rowOf(ListRenderer *list, const QStringList &names, const QString &name)
    {
        const qsizetype at = names.indexOf(name);
        EXPECT_GE(at, 0) << name.toStdString();
        list->scrollBar()->setValue(int(at) * list->itemExtent());
        QCoreApplication::processEvents();
        return static_cast<Row *>(list->rendererAt(at));
    }

    static void tapWidget(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 20)); }

    void tapButton(RecurrencePopupFrame *popup, int index)
    {
        QTest::mouseClick(popup->buttons().at(index), Qt::LeftButton);
        settle();
    }

    // A tap on the dimmed stage beside the pop-ups.
    void tapOutside()
    {
        stage->popups()->outsideTap();
        settle();
    }

    QStringList stackNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray)
            if (p)
                names << p->objectName();
        return names;
    }

    QStringList toasts() const { return bridge.toasts(); }

    AppModel &model = AppModel::getInstance();
    const QString savedRes = model.deviceRes;
    const int savedWidth = model.stageWidth;
    const int savedHeight = model.stageHeight;
    TempAppDir home;
    ScriptedNativeBridge bridge;
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    std::unique_ptr<Stage> stage;
    std::unique_ptr<TOVRA> app;
    QObject editor;
    QStringList answers; // "Action/Mode" of every "TIME_EVENT"
    QStringList heardRepeat; // strSelectedRecurrenceOption as each answer came
    QStringList heardAlert; // strSelectedReminderOption as each answer came
};
