#pragma once

#include "com/views/BrowseFrame.h"

class ListRenderer;
class LocationShelveOptions;
class QFrame;
class QLabel;

// The saved places on a shelf at the left and, for the selected place, its
// events and reminders as month rows under a title naming the place and
// counting its items. It offers no way to add, rename or delete a place.
class LocationsView : public BrowseScreen
{
    Q_OBJECT
    // Read by the month rows when they page the selected place.
    Q_PROPERTY(QString currentLocationID MEMBER currentLocationID)
    Q_PROPERTY(QString currentLocationTitle MEMBER currentLocationTitle)
public:
    static constexpr QLatin1StringView NAME { "LocationsView" };
    static constexpr QLatin1StringView HEADER_NAME { "Locations" };
    static constexpr double SHELF_SHARE = 0.19;

    static void registerWithUi();

    explicit LocationsView(QWidget *parent = nullptr);
    ~LocationsView() override;

    QString currentLocationID;
    QString currentLocationTitle;

    LocationShelveOptions *shelf() const { return m_shelf; }
    QLabel *titleRow() const { return m_title; }
    QFrame *separator() const { return m_separator; }
    ListRenderer *monthList() const { return m_list; }

protected:
    void runListQuery() override;
    bool hasListRows() const override;
    void onScreenMessage(const OptionDataClass &data) override;
    void onLeaving() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPlaceItems(const OptionDataClass &data);
    void placeBusyIndicator();

    LocationShelveOptions *m_shelf = nullptr;
    QLabel *m_title = nullptr;
    QFrame *m_separator = nullptr;
    ListRenderer *m_list = nullptr;
};
