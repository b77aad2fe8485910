#pragma once

#include <QVariantList>
#include <QWidget>

class LocationRenderer;
class QScrollArea;
class QVBoxLayout;
class TovraAbstractEvent;

// The column of saved places at the left edge of the locations screen. It
// asks for the places once started, keeps one of them selected and, on each
// selection, tells its host the place and asks for the place's items; the
// host shows their answer.
class LocationShelveOptions : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView LOCATION_POPUP { "LocationPopup" };

    explicit LocationShelveOptions(QWidget *parent = nullptr);
    ~LocationShelveOptions() override;

    // Listens on "DATE_SELECTED" (once) and asks for the places.
    void start();
    // Hears nothing more.
    void unLoadListener();

    // The places, each with its Status; the rows made so far, in the
    // places' order (more are made as the shelf scrolls towards its end).
    QVariantList places() const { return m_places; }
    QList<LocationRenderer *> rows() const;
    QString selectedId() const;
    // As a tap on the place's row: a new selection asks for its items.
    void select(const QVariantMap &place);

Q_SIGNALS:
    // A place list arrived; none: the shelf stays as it was.
    void placesArrived(bool any);
    // Sent before the place's items are asked for.
    void placeSelected(const QString &locationId, const QString &locationName);
    // The place list could not be read (the toast has been shown).
    void placeQueryFailed();

private:
    void onDateSelected(const TovraAbstractEvent &event);
    void choose(const QString &locationId);
    void rebuildRows();
    // The next page of rows, if any are left to make.
    void addRows();

    QVariantList m_places;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    bool m_listening = false;
};
