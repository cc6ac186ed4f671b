#pragma once

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace tolvane {

// The source and the output of one file, both at the output's size, shown side by side or in one
// frame split at a movable line (the source left of it, the output right). Fit shows the whole
// picture, never enlarged; actual size shows real pixels, where compression shows, and a drag
// moves both halves together.
class CompareView : public QWidget {
    Q_OBJECT
  public:
    enum class Layout { side_by_side, split };
    enum class Zoom { fit, actual };

    explicit CompareView(QWidget* parent = nullptr);

    void set_pictures(const QImage& source, const QImage& output);
    // A line shown instead of the pictures: why there is nothing to see, or a file's failure.
    void set_message(const QString& message);
    void set_captions(const QString& source, const QString& output);
    void set_layout(Layout layout);
    void set_zoom(Zoom zoom);
    // Where the split line stands, in thousandths of the picture's width from its left edge.
    void set_split(int per_mille);

    Layout layout() const { return layout_; }
    Zoom zoom() const { return zoom_; }
    const QString& message() const { return message_; }
    bool has_pictures() const { return !output_.isNull() && message_.isEmpty(); }
    const QImage& source() const { return source_; }
    const QImage& output() const { return output_; }
    // How far the picture is moved under the top left of each half, in the view's pixels.
    QPoint pan() const { return pan_; }
    // The scale the pictures are painted at, in the view's pixels per picture pixel.
    double scale() const;
    // Where the split line is drawn, in the view's pixels from its left edge.
    double split_line_x() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The area one picture is painted in.
    QRect pane(int index) const;
    // Where the picture lies in a pane, in the view's pixels.
    QRectF placed(const QRect& area) const;
    int panes() const { return layout_ == Layout::side_by_side ? 2 : 1; }
    QSize shown_size() const;
    void clamp_pan();
    void update_cursor();

    QImage source_;
    QImage output_;
    QString message_;
    QString source_caption_;
    QString output_caption_;
    Layout layout_ = Layout::side_by_side;
    Zoom zoom_ = Zoom::fit;
    int split_ = 500;
    QPoint pan_;
    QPoint drag_from_;
    QPoint pan_at_drag_;
    bool dragging_ = false;
};

}  // namespace tolvane
