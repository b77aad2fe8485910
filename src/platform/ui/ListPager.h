#pragma once

#include <QPointer>
#include <QVariantList>

class ListRenderer;

// The answer slot of one page request of a ListRenderer. A copy answers the
// same request. The first answer counts; later ones, and answers to a request
// the list no longer waits for (the list was reset or replaced meanwhile, or
// the renderer is gone), are dropped.
class ListPageReply
{
public:
    ListPageReply() = default;

    // Appends `rows` to the list; false when the page was dropped as stale.
    bool deliver(const QVariantList &rows) const;
    // Ends the request without rows (the source failed or had none): the
    // next scroll to the end may ask again.
    void fail() const;
    // The list still waits for this answer.
    bool isOpen() const;
    // Rows the list held when it asked: the offset of the page.
    int offset() const { return m_offset; }

private:
    friend class ListRenderer;
    ListPageReply(ListRenderer *renderer, quint64 ticket, int offset);

    QPointer<ListRenderer> m_renderer;
    quint64 m_ticket = 0;
    int m_offset = 0;
};

// Where a ListRenderer gets further pages of its list. The renderer asks when
// the user scrolls to its end, `hasMore` agrees and no request of its own is
// open; it owns its pager.
class ListPager
{
public:
    virtual ~ListPager() = default;

    // Whether the source holds rows beyond the first `held`.
    virtual bool hasMore(int held) const = 0;
    // Starts reading the page from `offset` (the rows held), to be answered
    // through `reply`, now or later. False when no request went out (another
    // one the source shares is in flight): the renderer asks again at the
    // next scroll to the end.
    virtual bool requestPage(int offset, const ListPageReply &reply) = 0;
};
