#pragma once
#include <QCache>
#include <QImage>
#include <QListView>
#include <QSet>

namespace report {

class Viewer;

// Small pages of a viewer's report in a column, the shown page marked; clicking one (or
// Enter on it) shows it. A thumbnail is drawn only when its place comes into view and kept
// in a small cache, so a report of twenty thousand pages opens as fast as one of twenty.
class ThumbnailPane : public QListView {
    Q_OBJECT
public:
    explicit ThumbnailPane(Viewer *viewer, QWidget *parent = nullptr);

    // Width of the small pages, pixels.
    int thumbnailWidth() const { return m_width; }
    // The pages drawn since the pages were last set (1-based), for tests and figures.
    const QSet<int> &drawnPages() const { return m_drawn; }

    // The thumbnail of `pageNo`, drawn when not in the cache.
    QImage thumbnail(int pageNo);

private:
    void rebuild();
    void followPage(int pageNo);

    Viewer *m_viewer;
    int m_width = 110;
    QCache<int, QImage> m_cache{200};
    QSet<int> m_drawn;
    bool m_following = false;
};

} // namespace report
