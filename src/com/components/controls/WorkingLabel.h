#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QLatin1StringView>
#include <QPen>
#include <QPointer>
#include <QWidget>
#include <functional>

class BusyIndicator;
class ProgressBar;
class QLabel;

// A tappable group: a picture over a highlight that shows while a finger is
// down on it. The picture sits on a disc, grey while disabled.
class CancelButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CancelButton(const QString &name, QWidget *parent = nullptr);

    QLabel *picture() const { return m_picture; }
    QWidget *highlight() const { return m_highlight; }
    // Scaled down, never up, to fit the button's inside.
    void setPicture(const QImage &image);

protected:
    void paintEvent(QPaintEvent *) override { }
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placePicture();

    QWidget *m_highlight = nullptr;
    QLabel *m_picture = nullptr;
    QImage m_image;
};

// The framed strip shown, centred, while a screen or pop-up waits for slow
// work. One of two rows shows at a time: the busy row (an indicator, a text
// and an optional cancel button) or the progress row (status, bar,
// percentage and a cancel button). Hosts show and hide the strip, pick the
// row and write the texts themselves; the strip only handles its two cancel
// buttons, which show the header catalogue's "Cancel". Sizes follow
// AppModel.deviceRes at construction.
class WorkingLabel : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView TRANSFER_PROGRESS { "TRANSFER_PROGRESS^" };
    static constexpr QLatin1StringView UPLOADED { "% uploaded..." };
    static constexpr QLatin1StringView DEFAULT_BUSY_TEXT { "Loading ..." };
    static constexpr QLatin1StringView ATTACH_CHAT_ITEM_POPUP { "AttachChatItemPopup" };

    // What the second cancel button calls to abort a running upload: the chat
    // attachment pop-up's abort (given that pop-up) and a new share
    // connection's abort. Their owners fill them in; empty, nothing is called.
    static inline std::function<void(QWidget *chatPopup)> abortChatFileUpload;
    static inline std::function<void()> abortShareFileUpload;

    explicit WorkingLabel(QWidget *parent = nullptr);

    QWidget *hg() const { return m_hg; }
    BusyIndicator *bi() const { return m_bi; }
    QLabel *loadingLbl() const { return m_loadingLbl; }
    CancelButton *btnCancel1() const { return m_btnCancel1; }
    QLabel *imgCancel1() const { return m_btnCancel1->picture(); }
    QWidget *rectCancel1() const { return m_btnCancel1->highlight(); }

    QWidget *hgProgress() const { return m_hgProgress; }
    BusyIndicator *bi2() const { return m_bi2; }
    ProgressBar *progressBar() const { return m_progressBar; }
    QLabel *labProgress() const { return m_labProgress; }
    QLabel *labStatus() const { return m_labStatus; }

    // The strip's texts keep to its width: one too long is drawn smaller,
    // down to this share of its size, before it is broken over lines.
    static constexpr double MIN_TEXT_SHARE = 0.7;
    // The pixel size at which the text fits the width, within that bound.
    static int fittedPixelSize(const QString &text, QFont font, int width);
    CancelButton *btnCancel2() const { return m_btnCancel2; }
    QLabel *imgCancel2() const { return m_btnCancel2->picture(); }
    QWidget *rectCancel2() const { return m_btnCancel2->highlight(); }

    QWidget *bckLbl() const { return m_bckLbl; }
    QPen borderStroke() const;

    // The progress row at 0 with that status text, in place of the busy row.
    void startUpload(const QString &status);
    // A native transfer answer "TRANSFER_PROGRESS^n": n from 1 to 100 moves
    // the bar and the percentage text. Anything else, and 0, leaves both as
    // they are; returns whether it moved them.
    bool showTransferProgress(const QString &nativeAnswer);
    // The busy row with that text, in place of the progress row.
    void showBusy(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyDensity(const QString &density, int pictureWidth);
    void cancelShare();
    void abortUpload();
    void disableCancels();
    void watchParent();
    void centreInParent();

    QWidget *m_bckLbl = nullptr;
    QWidget *m_hg = nullptr;
    BusyIndicator *m_bi = nullptr;
    QLabel *m_loadingLbl = nullptr;
    CancelButton *m_btnCancel1 = nullptr;
    QWidget *m_hgProgress = nullptr;
    BusyIndicator *m_bi2 = nullptr;
    QLabel *m_labStatus = nullptr;
    ProgressBar *m_progressBar = nullptr;
    QLabel *m_labProgress = nullptr;
    CancelButton *m_btnCancel2 = nullptr;
    QPointer<QWidget> m_watchedParent;
};
