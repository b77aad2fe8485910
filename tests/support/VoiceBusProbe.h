#pragma once

#include "com/components/controls/command/voice/VoiceCommandContext.h"
#include "com/components/controls/command/voice/VoiceCommandEvent.h"
#include "com/components/controls/command/voice/VoiceCommandSearch.h"
#include "com/model/AppModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <any>
#include <gtest/gtest.h>
#include <ostream>

// Hears every broadcast of the voice command bus together with the item type
// as it stood while the broadcast ran (the controller's handler reads it then).
class VoiceBusProbe : public QObject
{
public:
    struct Heard
    {
        QString type;
        std::any payload;
        QString itemTypeDuring;
    };

    VoiceBusProbe()
    {
        auto &bus = VoiceCommandEvent::getInstance();
        for (const QLatin1StringView type :
            { VoiceCommandEvent::VOICE_COMMAND_CONTEXT, VoiceCommandEvent::VOICE_COMMAND_SEARCH,
                VoiceCommandEvent::VOICE_COMMAND_LOCATION, VoiceCommandEvent::DELETE_COMMAND }) {
            bus.addEventListener(type, this, [this](const TovraAbstractEvent &e) {
                heard.append({ e.type(), e.data, AppModel::getInstance().strItemType });
            });
        }
    }

    const VoiceCommandContext *context(qsizetype i = 0) const
    {
        return i < heard.size() ? std::any_cast<VoiceCommandContext>(&heard.at(i).payload)
                                : nullptr;
    }
    const VoiceCommandSearch *search(qsizetype i = 0) const
    {
        return i < heard.size() ? std::any_cast<VoiceCommandSearch>(&heard.at(i).payload) : nullptr;
    }

    QList<Heard> heard;
};

// A fresh bus per test, and an item type that tells whether a recogniser
// wrote it.
class VoiceCommandTest : public ::testing::Test
{
public:
    static constexpr const char *kUnchanged = "left from before";

protected:
    void SetUp() override
    {
        VoiceCommandEvent::destroyInstance();
        AppModel::getInstance().strItemType = QString::fromLatin1(kUnchanged);
    }
    void TearDown() override
    {
        VoiceCommandEvent::destroyInstance();
        AppModel::getInstance().strItemType.clear();
    }

    // As the controller hands a sentence on: one blank before, two after.
    static QString spoken(const char *sentence)
    {
        return QStringLiteral(" ") + QString::fromUtf8(sentence) + QStringLiteral("  ");
    }
};

// One sentence for a recogniser that answers with a VoiceCommandContext.
// `response` null: nothing is broadcast.
struct ContextCase
{
    const char *name;
    const char *sentence;
    bool execute;
    bool answer;
    const char *itemType;
    const char *response = nullptr;
    const char *result = "";
};

inline void PrintTo(const ContextCase &c, std::ostream *os)
{
    *os << c.name << " \"" << c.sentence << "\" execute=" << c.execute;
}

// The answer, the item type afterwards and during the broadcast, and the one
// payload (or none).
inline void expectContextOutcome(
    const ContextCase &c, bool answer, const VoiceBusProbe &probe, const char *mode)
{
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(AppModel::getInstance().strItemType, QString::fromUtf8(c.itemType));
    if (!c.response) {
        EXPECT_TRUE(probe.heard.isEmpty());
        return;
    }
    ASSERT_EQ(probe.heard.size(), 1);
    EXPECT_EQ(probe.heard.at(0).type, VoiceCommandEvent::VOICE_COMMAND_CONTEXT);
    EXPECT_EQ(probe.heard.at(0).itemTypeDuring, QString::fromUtf8(c.itemType));
    const VoiceCommandContext *payload = probe.context();
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->Response, QString::fromUtf8(c.response));
    EXPECT_EQ(payload->strResult, QString::fromUtf8(c.result));
    EXPECT_EQ(payload->Mode, QString::fromLatin1(mode));
    for (const QString *unused : { &payload->eType, &payload->strInput, &payload->strMsg,
             &payload->Action, &payload->eContext })
        EXPECT_EQ(*unused, QString());
}
