#pragma once

#include "ui/Popup.h"

#include <QList>
#include <QVariantMap>
#include <optional>

class LocationOptionsRenderer;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TovraAbstractEvent;

// The modal picker of a place for an item: the capture entry, then the saved
// places oldest first. Its answers go out on "TIME_EVENT": "GET_LOCATION"
// (Mode the place's name, selContextID its id) for a chosen or captured
// place, "LOCATION_CHANGED" for the button. Nothing is set on it.
class LocationPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "LocationPopup" };
    static constexpr QLatin1StringView CAPTURE_ENTRY { "Capture current location..." };
    static constexpr QLatin1StringView GET_LOCATION { "GET_LOCATION" };
    static constexpr QLatin1StringView LOCATION_CHANGED { "LOCATION_CHANGED" };
    static constexpr QLatin1StringView NO_INTERNET {
        "No internet connection found...Please try again.."
    };
    static constexpr QLatin1StringView GPS_OFF { "GPS and Location services are off.." };
    static constexpr QLatin1StringView NOT_CAPTURED {
        "Location not captured...Please try again.."
    };
    static constexpr QLatin1StringView ALREADY_SAVED { "Current Location is already saved..." };
    static constexpr int FADE_MS = 180;
    static constexpr int GLIDE_MS = 400;

    explicit LocationPopup(QWidget *parent = nullptr);

    // Factory of the name "LocationPopup"; it takes no data.
    static void registerWithUi();

    // The place a capture reply names: "name^id", or a reply holding
    // "LOCATION_ALREADY_REGISTERED" with the name and id in its second and
    // third fields. None unless both are non-empty.
    struct Place
    {
        QString name;
        QString id;
        bool alreadySaved = false;
    };
    static std::optional<Place> placeOf(const QString &reply);
    // What a capture reply does: toast, AppModel.isGpsOn and
    // strSelectedLocation, the answer and the closing. Runs whether or not
    // the picker is still open.
    static void handleCaptureReply(const QString &reply);

    // Width and height for a stage; `complete` lifts the height cap.
    static QSize sizeFor(const QSize &stageSize, bool complete);

    QList<QVariantMap> rows() const { return m_rows; }
    // The rows made so far: the first ones, more as the list scrolls.
    QList<LocationOptionsRenderer *> rowWidgets() const { return m_rowWidgets; }
    QLabel *heading() const { return m_heading; }
    QPushButton *doneButton() const { return m_btnDone; }
    QWidget *buttonBar() const { return m_bar; }
    QScrollArea *list() const { return m_list; }
    bool isComplete() const { return m_complete; }

    // Taps, as the rows and the button make them.
    void tapRow(int index);
    void onDone();
    // Fades out, then closes; no answer.
    void dismiss();

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void onListAnswer(const TovraAbstractEvent &event);
    void showRows(const QList<QVariantMap> &rows);
    void addRows();
    void capture();
    void complete();
    void glide();

    QLabel *m_heading = nullptr;
    QScrollArea *m_list = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_bar = nullptr;
    QPushButton *m_btnDone = nullptr;
    QList<QVariantMap> m_rows;
    QList<LocationOptionsRenderer *> m_rowWidgets;
    bool m_complete = false;
    bool m_dismissing = false;
};
