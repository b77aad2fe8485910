#pragma once

#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QLatin1StringView>
#include <QMetaObject>
#include <QPointer>

class ButtonBar;
class QTextEdit;

// One command the voice controller found in what it heard, as a row: a
// rounded square with the audio mark, a thin line, the command's words in an
// editable field that wraps, and a "Confirm" bar. Confirm hands the words as
// the user left them to the voice controller ("executeVoiceCommand").
//
// An item is a map {StrCommand, IsCommand}. The row measures itself by its
// text: heightForWidth follows the field's wrapped lines, and every edit
// asks the host to measure again.
class VoiceCommandRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "VoiceCommandRenderer" };
    static constexpr QLatin1StringView CONFIRM { "Confirm" };
    static constexpr QLatin1StringView PICTURE { "Green_Audio" };
    static constexpr QLatin1StringView FONT_FAMILY { "calibri" };

    // Pixels by density class.
    struct Sizes
    {
        int margin; // around the row's parts
        int gap; // between neighbouring parts
        int square; // side of the picture's square
        int text; // the command's text
        int buttonWidth;
        int buttonHeight;
    };
    static Sizes sizesFor(const QString &deviceRes);

    // The widget registered under NAME; it shows the data it is made with.
    static void registerWithUi();

    explicit VoiceCommandRenderer(QWidget *parent = nullptr);
    ~VoiceCommandRenderer() override;

    // A map item shows its StrCommand trimmed; anything else changes nothing.
    void setData(const QVariant &data) override;

    // The field's text as it stands, edits included.
    QString commandText() const;
    QTextEdit *textField() const { return m_field; }
    ButtonBar *buttonBar() const { return m_bar; }
    QImage picture() const { return m_picture; }
    // Whether the row still follows the user's edits; it stops for good once
    // it has been taken off the window it was shown in.
    bool isListening() const { return bool(m_fieldLink); }

    // What a tap on the bar does.
    void confirm();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTextEdited();
    void stopListening();
    void layoutParts();
    int fieldWidth(int rowWidth) const;
    int fieldHeight(int width) const;

    QTextEdit *m_field = nullptr;
    ButtonBar *m_bar = nullptr;
    QImage m_picture;
    QMetaObject::Connection m_fieldLink;
    // The window the row was first shown in; leaving it is leaving the display.
    QPointer<QWidget> m_shownIn;
    bool m_watching = false;
    bool m_settingText = false;
};
