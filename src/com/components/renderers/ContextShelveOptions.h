#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class TovraAbstractEvent;

// One notebook on the shelf: the whole title, wrapped, above the shelf
// picture, with a bar along the left edge that is white on the marked row.
class ContextShelveRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint32 MARKED_BAR = 0xFFFFFF;
    static constexpr quint32 PLAIN_BAR = 0x0094A7;

    explicit ContextShelveRow(const QVariantMap &row, QWidget *parent = nullptr);

    const QVariantMap &row() const { return m_row; }
    QString notebookID() const;
    QString title() const;
    bool isMarked() const;
    // Sets Status and recolours the bar; the row is not drawn anew.
    void setMarked(bool marked);
    quint32 barColor() const { return m_barColor; }
    void setWrapWidth(int pixels);

Q_SIGNALS:
    void tapped(ContextShelveRow *row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QVariantMap m_row;
    QWidget *m_bar = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_picture = nullptr;
    quint32 m_barColor = PLAIN_BAR;
    bool m_pressed = false;
};

// The notebook shelf of the notebook screen: lists the notebooks of the last
// notebook list answer, chooses the current one (the app's chosen notebook,
// else the first), and makes a tapped one current. It writes the screen's
// currentNotebookID / currentNotebookTitle properties, asks for the current
// notebook's months and sets the screen's default and edit buttons ahead of
// those months.
class ContextShelveOptions : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView TOVRA_NOTEBOOK { "TOVRA Notebook" };
    static constexpr QLatin1StringView SHARED_NOTEBOOK { "Shared Notebook" };
    static constexpr QLatin1StringView SHARED_NOTEBOOK_ID { "2" };
    static constexpr QLatin1StringView ITEM_OPTION_POPUP { "ItemOptionPopup" };

    // Listens for notebook lists from now on.
    explicit ContextShelveOptions(QWidget *parent = nullptr);
    ~ContextShelveOptions() override;

    // The screen whose current notebook the shelf writes, and its buttons.
    void setScreen(QObject *screen, QWidget *btnDefault, QWidget *btnEdit);
    // Runs when a months request of the shelf fails unanswered.
    void setOnMonthsFailed(std::function<void()> failed) { m_monthsFailed = std::move(failed); }
    void unLoadListener();
    bool isListening() const { return m_listening; }

    // The rows shown, with their Status.
    QVariantList rows() const;
    QList<ContextShelveRow *> rowWidgets() const { return m_rowWidgets; }
    ContextShelveRow *markedRow() const;

    // Handles one "DATE_SELECTED" message.
    void onNotebookList(const TovraAbstractEvent &event);
    void onRowTapped(ContextShelveRow *row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setCurrent(const QString &id, const QString &title);
    void showRows(const QList<QVariantMap> &rows);
    void setButtonsFor(const QString &title);
    static void followRenamedDefault(const QList<QVariantMap> &rows);

    QPointer<QObject> m_screen;
    QPointer<QWidget> m_btnDefault;
    QPointer<QWidget> m_btnEdit;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QList<ContextShelveRow *> m_rowWidgets;
    std::function<void()> m_monthsFailed;
    bool m_listening = false;
};
