#include "text/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <gtest/gtest.h>

namespace {

// Each text as written, and read back by Qt's own parser as itself: ASCII
// alone, escapes before and after other letters, letters outside the BMP.
TEST(JsonText, StringsReadBackAsThemselves)
{
    const struct
    {
        QString text;
        QByteArray json;
    } cases[] = {
        { QString(), R"("")" },
        { QStringLiteral("T1"), R"("T1")" },
        { QStringLiteral("a\"b\\c"), R"("a\"b\\c")" },
        { QStringLiteral("T\x01\n3\x1f"), R"("T\u0001\u000a3\u001f")" },
        { QStringLiteral("Tüß✓"), QStringLiteral("\"Tüß✓\"").toUtf8() },
        { QStringLiteral("ü\"\\\t"), QStringLiteral("\"ü\\\"\\\\\\u0009\"").toUtf8() },
        { QString::fromUtf8("x\xf0\x9f\x98\x80y"), "\"x\xf0\x9f\x98\x80y\"" },
    };
    for (const auto &[text, json] : cases) {
        SCOPED_TRACE(text.toStdString());
        QByteArray out = "[";
        appendJsonString(out, text);
        out += "]";
        EXPECT_EQ(out, "[" + json + "]");
        QJsonParseError error;
        const QJsonDocument read = QJsonDocument::fromJson(out, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_EQ(read.array().at(0).toString(), text);
    }
}

} // namespace
