#include "com/components/renderers/sharedNotes/ContactsRenderer.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

// Being written: the name and the address only.

ContactsRenderer::Kind ContactsRenderer::kindOf(const QVariantMap &) { return Kind::Other; }

ContactsRenderer::ContactsRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_picture(new QLabel(this))
    , m_name(new QLabel(this))
    , m_second(new QLabel(this))
    , m_button(new QPushButton(this))
    , m_checkBox(new QCheckBox(this))
{
    m_button->hide();
    m_checkBox->hide();
}

ContactsRenderer::~ContactsRenderer() = default;

void ContactsRenderer::setData(const QVariant &data)
{
    m_record = data.toMap();
    m_name->setText(m_record.value(QStringLiteral("MyFriendsName")).toString());
    m_second->setText(m_record.value(QStringLiteral("MyFriendsEmailID")).toString());
}
