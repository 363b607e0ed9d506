#pragma once
#include <QTreeWidget>
#include <vector>

namespace report {

class Viewer;

// The outline of the pages a viewer shows: one node per page ("Página N") holding one node
// per group that starts on it (a product: its code and description), nested as the groups
// are. Activating a node (click, Enter) shows its page; the shown page's node follows the
// viewer's paging. While the viewer generates, the nodes of new pages are added as they
// come.
class OutlinePane : public QTreeWidget {
    Q_OBJECT
public:
    explicit OutlinePane(Viewer *viewer, QWidget *parent = nullptr);

    // Page a node stands for (1-based); 0 for none.
    static int pageOf(const QTreeWidgetItem *item);
    QTreeWidgetItem *pageNode(int pageNo) const;

private:
    void rebuild();
    // Adds the nodes of the outline entries not added yet.
    void addNewEntries();
    void followPage(int pageNo);
    void go(QTreeWidgetItem *item);

    Viewer *m_viewer;
    std::vector<QTreeWidgetItem *> m_pageNodes;
    std::vector<QTreeWidgetItem *> m_parents;   // the last node of each level
    size_t m_entries = 0;                       // outline entries added
    bool m_following = false;
};

} // namespace report
