/*
 * Fills a list with one row per page of a viewer and draws a page's picture when its row is
 * painted. The viewer's signals drive it: a new set of pages resets the model and the picture
 * cache, added pages append rows, and a page change moves the current row. In the other direction,
 * clicks, activation and keyboard moves call the viewer's gotoPage, while a flag stops the pane's
 * own moves from being sent back. Rows count from 0 and pages from 1, so each crossing adds or
 * subtracts one.
 */
#include "ThumbnailPane.h"
#include "Viewer.h"
#include <QAbstractListModel>
#include <QPainter>
#include <QStyledItemDelegate>

namespace report {

namespace {

// One row per page; the rows carry no pictures (the delegate draws them when painted).
class PagesModel : public QAbstractListModel {
public:
    explicit PagesModel(Viewer *viewer, QObject *parent) : QAbstractListModel(parent), m_viewer(viewer) {}
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Página %1").arg(index.row() + 1);
        return {};
    }
    void reset()
    {
        beginResetModel();
        m_rows = m_viewer->pageCount();
        endResetModel();
    }
    // The rows of the pages added to the viewer since.
    void grow()
    {
        // With 40 rows known and 55 pages in the viewer, rows 40 to 54 are inserted. Nothing new
        // returns early, because an insertion whose last row precedes its first is not valid.
        // Unlike a reset, this keeps the current row and the scroll position.
        const int rows = m_viewer->pageCount();
        if (rows <= m_rows)
            return;
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }

private:
    Viewer *m_viewer;
    int m_rows = 0;
};

class ThumbnailDelegate : public QStyledItemDelegate {
public:
    ThumbnailDelegate(ThumbnailPane *pane, Viewer *viewer) : QStyledItemDelegate(pane), m_pane(pane), m_viewer(viewer) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Page 1 stands for all the rows, as the list is told that its items have one size. For a
        // 21000 x 29700 page and a width of 110 the cell is 126 x 181: int(155.57) = 155 for the
        // picture plus 26 for the gap above it and the number below.
        const QSizeF page = m_viewer->pageCount() > 0 ? m_viewer->page(1).size : QSizeF(29700, 21000);
        const int w = m_pane->thumbnailWidth();
        return QSize(w + 16, int(w * page.height() / page.width()) + 26);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int pageNo = index.row() + 1;
        const bool shown = pageNo == m_viewer->absolutePageNo();
        const QRect cell = option.rect;
        p->save();
        if (option.state & QStyle::State_HasFocus)
            p->fillRect(cell, option.palette.color(QPalette::AlternateBase));
        const QImage image = m_pane->thumbnail(pageNo);
        const QPoint at(cell.left() + (cell.width() - image.width()) / 2, cell.top() + 6);
        p->drawImage(at, image);
        const QRect frame(at, image.size());
        p->setPen(shown ? QPen(option.palette.color(QPalette::Highlight), 3) : QPen(Qt::darkGray, 1));
        p->setBrush(Qt::NoBrush);
        // Moving only the top-left corner puts a thin outline just outside the picture on all four
        // sides, since drawRect places the right and bottom edges at left + width and top +
        // height.
        p->drawRect(frame.adjusted(-1, -1, 0, 0));
        QFont f = option.font;
        f.setBold(shown);
        p->setFont(f);
        p->setPen(option.palette.color(QPalette::WindowText));
        p->drawText(QRect(cell.left(), frame.bottom() + 2, cell.width(), 16), Qt::AlignHCenter | Qt::AlignTop,
                    QString::number(pageNo));
        p->restore();
    }

private:
    ThumbnailPane *m_pane;
    Viewer *m_viewer;
};

} // namespace

ThumbnailPane::ThumbnailPane(Viewer *viewer, QWidget *parent) : QListView(parent), m_viewer(viewer)
{
    setObjectName(QStringLiteral("ThumbnailPane"));
    setModel(new PagesModel(viewer, this));
    setItemDelegate(new ThumbnailDelegate(this, viewer));
    setUniformItemSizes(true);   // no row is measured (nor drawn) before it shows
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setBackgroundRole(QPalette::Dark);
    connect(viewer, &Viewer::pagesChanged, this, &ThumbnailPane::rebuild);
    // grow() is not virtual in the model's base class, hence the cast; it holds because the
    // constructor installs a PagesModel.
    connect(viewer, &Viewer::pagesAdded, this, [this] { static_cast<PagesModel *>(model())->grow(); });
    connect(viewer, &Viewer::pageChanged, this, &ThumbnailPane::followPage);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &i) { m_viewer->gotoPage(i.row() + 1); });
    connect(this, &QListView::activated, this, [this](const QModelIndex &i) { m_viewer->gotoPage(i.row() + 1); });
    // Moving through the pages with the keyboard shows them.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        // Only a move made by the user in this pane turns the page; one made by followPage() is
        // the viewer's own change coming back.
        if (!m_following && hasFocus() && i.isValid())
            m_viewer->gotoPage(i.row() + 1);
    });
    // The viewer may already hold pages whose signals went out before these connections existed.
    rebuild();
}

QImage ThumbnailPane::thumbnail(int pageNo)
{
    // Returned by value: the cache owns its object and may delete it at a later insert.
    if (QImage *cached = m_cache.object(pageNo))
        return *cached;
    QImage image;
    try {
        image = m_viewer->thumbnail(pageNo, m_width);
    } catch (...) {
        // A page that cannot be read back shows blank here; the viewer says why when shown.
        image = QImage(m_width, m_width * 21 / 29, QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    m_drawn.insert(pageNo);
    // Each picture costs 1 by default, so the cache keeps up to 200 of them. The blank made for an
    // unreadable page is kept as well, so it is not read again at every repaint.
    m_cache.insert(pageNo, new QImage(image));
    return image;
}

void ThumbnailPane::rebuild()
{
    // The cache is keyed by page number alone, so the old set's pictures must go before the reset
    // makes the rows repaint.
    m_cache.clear();
    m_drawn.clear();
    static_cast<PagesModel *>(model())->reset();
    // A model reset drops the current index, so the shown page is marked again.
    followPage(m_viewer->absolutePageNo());
}

void ThumbnailPane::followPage(int pageNo)
{
    if (pageNo < 1)
        return;
    const QModelIndex index = model()->index(pageNo - 1, 0);
    if (!index.isValid())
        return;
    // setCurrentIndex() emits currentChanged before it returns, so the flag has to be up around
    // it.
    m_following = true;
    setCurrentIndex(index);
    scrollTo(index);
    // The frame and the bold number follow the viewer's page, not the selection, so the row that
    // lost the mark needs painting too.
    viewport()->update();
    m_following = false;
}

} // namespace report
