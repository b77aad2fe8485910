#pragma once

#include "com/components/controls/ListenInCore.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/model/AppModel.h"
#include "native/ScriptedNativeBridge.h"
#include "support/TempAppDir.h"
#include "ui/SystemBrowser.h"

#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

// A core whose in-app search, item saves and answer pop-up only record what
// they were asked.
class RecordingCore : public ListenInCore
{
public:
    using ListenInCore::ListenInCore;
    QStringList searches;
    int saves = 0;
    QStringList answers;

protected:
    void searchItems(const QString &text) override { searches << text; }
    void storeEventReminder(const OptionDataClass &) override { ++saves; }
    void storeTodo(const OptionDataClass &) override { ++saves; }
    void showResponse(const QString &title, const QString &) override { answers << title; }
};

// Addresses as text, so a failure shows them.
inline QStringList texts(const QList<QUrl> &urls)
{
    QStringList out;
    for (const QUrl &u : urls)
        out << u.toString();
    return out;
}

// A core on a fresh bus, with native calls and opened addresses recorded and
// the shared voice state of AppModel reset around each test.
class VoiceCoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetShared();
        SystemBrowser::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        core = std::make_unique<RecordingCore>(&owner);
    }

    void TearDown() override
    {
        core.reset();
        SystemBrowser::setOpener(nullptr);
        resetShared();
    }

    static void resetShared()
    {
        VoiceCommandEvent::destroyInstance();
        AppModel &m = AppModel::getInstance();
        m.strItemType.clear();
        m.strVoiceInput.clear();
        m.vcValues = VoiceCommandAttributes();
        m.strSelectedRecurrenceOption = QStringLiteral("One-time event");
    }

    // "function text" of every call to a native context, in order.
    QStringList callsTo(const char *context) const
    {
        QStringList out;
        for (const auto &c : bridge.callsTo(QString::fromLatin1(context)))
            out << c.function + QLatin1Char(' ') + c.text();
        return out;
    }

    static bool listens(QLatin1StringView busType)
    {
        return VoiceCommandEvent::getInstance().hasEventListener(QString(busType));
    }

    TempAppDir home;
    ScriptedNativeBridge bridge;
    QObject owner;
    std::unique_ptr<RecordingCore> core;
    QList<QUrl> opened;
};
