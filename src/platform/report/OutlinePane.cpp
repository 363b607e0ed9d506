/*
 * Turns the viewer's flat outline into a tree and keeps its selection in step with the shown page.
 * New entries are appended from where the last call stopped, while a change of pages rebuilds from
 * nothing. Paging runs both ways between pane and viewer, so m_following marks selection changes
 * made by the code, which must not turn pages.
 */
#include "OutlinePane.h"
#include "Viewer.h"
#include <QHeaderView>

namespace report {

namespace {
constexpr int kPageRole = Qt::UserRole + 1;
}

OutlinePane::OutlinePane(Viewer *viewer, QWidget *parent) : QTreeWidget(parent), m_viewer(viewer)
{
    setObjectName(QStringLiteral("OutlinePane"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(viewer, &Viewer::pagesChanged, this, &OutlinePane::rebuild);
    connect(viewer, &Viewer::pagesAdded, this, &OutlinePane::addNewEntries);
    connect(viewer, &Viewer::pageChanged, this, &OutlinePane::followPage);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { go(item); });
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { go(item); });
    // Moving through the nodes with the keyboard pages along.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_following && item && hasFocus())
            go(item);
    });
    rebuild();
}

int OutlinePane::pageOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kPageRole).toInt() : 0;
}

QTreeWidgetItem *OutlinePane::pageNode(int pageNo) const
{
    return pageNo >= 1 && pageNo <= int(m_pageNodes.size()) ? m_pageNodes[size_t(pageNo - 1)] : nullptr;
}

void OutlinePane::rebuild()
{
    // clear() deletes the nodes, so both lists of pointers into the tree have to be emptied with
    // it.
    clear();
    m_pageNodes.clear();
    m_parents.clear();
    m_entries = 0;
    addNewEntries();
}

void OutlinePane::addNewEntries()
{
    m_following = true;
    const std::vector<OutlineEntry> &outline = m_viewer->outline();
    QList<QTreeWidgetItem *> tops;
    for (; m_entries < outline.size(); ++m_entries) {
        const OutlineEntry &entry = outline[m_entries];
        auto *item = new QTreeWidgetItem(QStringList{entry.text});
        item->setData(0, kPageRole, entry.page);
        item->setToolTip(0, entry.text);
        if (entry.level == 0) {
            tops << item;
            // Keeps page N at index N - 1 even when pages lack an entry: with 2 nodes known, an
            // entry for page 5 fills the places of pages 3 to 5.
            while (int(m_pageNodes.size()) < entry.page)
                m_pageNodes.push_back(item);
            m_parents.assign(1, item);
            continue;
        }
        const size_t level = size_t(entry.level);
        if (m_parents.empty()) {
            tops << item;   // a report without page entries
            continue;
        }
        // A level that skips ahead hangs from the deepest node known: after a page and one group,
        // level 3 goes under that group. Level 1 goes back under the page and drops the deeper
        // nodes.
        QTreeWidgetItem *parent = m_parents[std::min(level, m_parents.size()) - 1];
        parent->addChild(item);
        m_parents.resize(std::min(level, m_parents.size()));
        m_parents.push_back(item);
    }
    addTopLevelItems(tops);
    for (QTreeWidgetItem *top : tops)
        top->setExpanded(true);
    m_following = false;
    followPage(m_viewer->absolutePageNo());
}

void OutlinePane::followPage(int pageNo)
{
    QTreeWidgetItem *node = pageNode(pageNo);
    // A selected group on the shown page stays selected instead of giving way to its page node.
    if (!node || pageOf(currentItem()) == pageNo)
        return;
    m_following = true;
    setCurrentItem(node);
    scrollToItem(node);
    m_following = false;
}

void OutlinePane::go(QTreeWidgetItem *item)
{
    const int page = pageOf(item);
    if (page > 0 && page != m_viewer->absolutePageNo())
        m_viewer->gotoPage(page);
}

} // namespace report
