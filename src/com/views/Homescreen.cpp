#include "com/views/Homescreen.h"

#include "com/components/HeaderHeight.h"
#include "com/components/HomeScreenHeader.h"
#include "com/model/AppModel.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

Homescreen::Homescreen(QWidget *parent)
    : Screen(NAME, parent)
    , m_header(new HomeScreenHeader(this))
{
    setStyleSheet(QStringLiteral("Homescreen { background: #F4F6F8; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addStretch(1);
}

void Homescreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    const AppModel &model = AppModel::getInstance();
    const Stage *stage = Stage::current();
    const QSize stageSize = stage ? stage->size() : size();
    m_header->setFixedHeight(qMax(1,
        HeaderHeight::of(stageSize, model.deviceType, model.deviceRes, stage ? stage->dpi() : 0)));
}
