#pragma once

#include "model/ObservableList.h"
#include "ui/ListItemRenderer.h"

#include <QLatin1StringView>
#include <QList>
#include <QVariantMap>

class QLabel;
class ShareOptionRenderer;
class StageFollower;

// What a tab of Share Central's strip reaches on the screen that owns it.
class ShareOptionHost
{
public:
    virtual ~ShareOptionHost() = default;

    // The screen's data: Mode is read, Action written.
    virtual QString screenMode() const = 0;
    virtual void setScreenAction(const QString &action) = 0;
    // The strip: its tab records ({label, selected}) and buttons, in item order.
    virtual ObservableList<QVariant> &optionRecords() = 0;
    virtual QList<ShareOptionRenderer *> optionButtons() const = 0;
    // Shown or hidden, and in or out of the layout with it.
    virtual void setShareButtonShown(bool shown) = 0;
    virtual void setNoDataShown(bool shown) = 0;
};

// One tab of Share Central's strip: its label, centred, in the colours of its
// selected state. A tap on a tab not selected selects it, adjusts the screen
// and asks the screen on the bus for the tab's list.
class ShareOptionRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView SHOW_CONTACTS { "SHOW_CONTACTS" };
    static constexpr QLatin1StringView OPTION_CLICKED { "OPTION_CLICKED" };
    static constexpr QLatin1StringView NOTE_EDIT { "NOTE_EDIT" };
    static constexpr quint32 SELECTED_BACKGROUND = 0x0094A7;
    static constexpr quint32 SELECTED_TEXT = 0xFEFEFE;
    static constexpr quint32 PLAIN_BACKGROUND = 0xD6D0D0;
    static constexpr quint32 PLAIN_TEXT = 0x0094A7;

    struct Metrics
    {
        int height;
        int labelFont;
    };
    static Metrics metricsFor(const QString &density);
    // The tab's width on a screen of this size in this mode.
    static int widthFor(const QString &mode, const QSize &screen);

    // What a tap on a label does in a mode: the word broadcast, the screen's
    // new Action, and whether it shows (true) or hides the Share button, else
    // hides the no-data notice.
    struct Choice
    {
        QString option;
        QString action;
        bool contacts = false; // the no-data notice is hidden
        bool shareShown = false; // notes view only
    };
    static Choice choiceFor(const QString &mode, const QString &label);

    explicit ShareOptionRenderer(QWidget *parent = nullptr);

    void setData(const QVariant &data) override;
    QVariantMap record() const { return m_record; }
    // Repaints the label in the colours of this state.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QLabel *labOption = nullptr;

    // The tap.
    void onClick();

    QSize sizeHint() const override;

    // The width for the owning screen's mode and the stage's size; again
    // whenever the stage turns, and when the screen records its face.
    void applyWidth();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ShareOptionHost *host() const;

    Metrics m_metrics;
    QVariantMap m_record;
    bool m_selected = false;
    bool m_pressed = false;
    StageFollower *m_follower = nullptr;
};
