/*
 * Sets the stage for tests of chat bubbles that show media files, and gathers what a tap on them
 * causes. A test puts files in place, makes a bubble with bubbleFor, clicks it, and then looks at
 * top or topData for a pop-up and at shown for show requests. SetUp changes values in the AppModel
 * singleton, so it keeps the old strings and TearDown puts them back.
 */
#pragma once

#include "clock/StepTimer.h"
#include "com/components/renderers/sharedNotes/ChatBubble.h"
#include "com/components/renderers/sharedNotes/ChatBubbleHost.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "native/ScriptedNativeBridge.h"
#include "storage/StorageLocations.h"
#include "support/FakeChatHost.h"
#include "support/TempAppDir.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A phone stage with a chat screen placeholder, temporary storage, the
// native test double, manual press time, and the bus's show requests kept.
// Download pop-ups are placeholders that keep what they were opened with.
class ChatMediaFixture : public testing::Test
{
protected:
    // SetUp makes this the signed-in address, so a group row sent by it counts as the user's own.
    static constexpr const char *ME = "me@x.org";

    void SetUp() override
    {
        AppModel &m = AppModel::getInstance();
        // TearDown reads these back by index, so the order here must match the order there.
        saved = { m.deviceRes, m.deviceType, m.gcmRegisteredEmailID };
        m.deviceRes = QStringLiteral("HIGH");
        m.deviceType = QStringLiteral("PHONE");
        m.gcmRegisteredEmailID = QString::fromLatin1(ME);
        m.isChatSelectionModeOn = false;
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                // The bus also carries events with other data; those give null here and are
                // skipped. The data is copied because it is read long after the event.
                if (const auto *d = e.dataAs<OptionDataClass>())
                    shown.append(*d);
            });
        stage = std::make_unique<Stage>(DeviceProfile { "test-phone", QSize(480, 800), 240 });
        stage->screens()->pushScreen([] { return new Screen(QStringLiteral("UserChatView")); });
        stage->show();
        host.owner = stage->screens()->activeScreen();
    }

    void TearDown() override
    {
        // The loop ends only because close takes the pop-up off the stack.
        while (Popup *p = stage->popups()->topPopup())
            p->close();
        // Bubbles hold a pointer to the host, so the stage goes while the host still exists.
        stage.reset();
        AppModel &m = AppModel::getInstance();
        m.deviceRes = saved[0];
        m.deviceType = saved[1];
        m.gcmRegisteredEmailID = saved[2];
        m.isChatSelectionModeOn = false;
    }

    // The row joins the host's list; the bubble is bound to it and laid out.
    template <typename Bubble> Bubble *bubbleFor(QVariantMap row)
    {
        // Replaces any rowid the caller passed. Counting from the list's size gives 1, 2, 3 as
        // long as no row is removed.
        row.insert(QStringLiteral("rowid"), host.rows.size() + 1);
        // The row joins the list before setData, because a bubble may write into the host's row
        // while it is being bound.
        host.rows.append(row);
        auto *bubble = new Bubble(&host, stage->screens()->activeScreen());
        bubble->setData(row);
        bubble->setGeometry(0, 80, stage->width(), bubble->sizeHint().height());
        bubble->show();
        return bubble;
    }

    static void click(QWidget *bubble)
    {
        QTest::mouseClick(bubble, Qt::LeftButton, {}, bubble->rect().center());
    }

public:
    // "tovra" on the external root or in application storage; "thumbnails"
    // in application storage or on the external root.
    enum class Place { ExternalMedia, InternalMedia, InternalThumbs, ExternalThumbs };

protected:
    static QString folderOf(Place place)
    {
        switch (place) {
        case Place::ExternalMedia:
            return StorageLocations::externalMediaFolder();
        case Place::InternalMedia:
            return StorageLocations::internalMediaFolder();
        case Place::InternalThumbs:
            return StorageLocations::applicationStorageDirectory() + QStringLiteral("/thumbnails");
        case Place::ExternalThumbs:
            return StorageLocations::externalStorageRoot() + QStringLiteral("/thumbnails");
        }
        return {};
    }
    // Writes a small picture whatever the name says. The format is given because it could not be
    // taken from an ending such as .m4a.
    static QString put(Place place, const QString &name)
    {
        const QString folder = folderOf(place);
        EXPECT_TRUE(QDir().mkpath(folder));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = QDir(folder).filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    Popup *top() const { return stage->popups()->topPopup(); }
    // Gives an empty map when there is no pop-up or it is not a placeholder, so a test should
    // check top first.
    QVariantMap topData() const
    {
        auto *p = qobject_cast<PlaceholderPopup *>(top());
        return p ? p->data().toMap() : QVariantMap();
    }
    void closePopups()
    {
        while (Popup *p = top())
            p->close();
    }

    TempAppDir home;
    ScriptedNativeBridge bridge;
    StepTimer::ManualScope manualTime;
    FakeChatHost host;
    QObject listener;
    QList<OptionDataClass> shown;
    std::unique_ptr<Stage> stage;
    QStringList saved;
};
