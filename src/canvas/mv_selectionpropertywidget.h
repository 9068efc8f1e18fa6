#pragma once
// The floating panel over the document tabs that shows and edits the geometry of the current
// selection through the document's selection box: position, size, rotation, flips and
// alignments.
#include <QBrush>
#include <QGroupBox>
#include <QPointer>
#include <QTransform>

class MV_QPushButton;
class MV_SelectionBox;
class QCheckBox;
class QGraphicsObject;
class QLineEdit;

// Two rows: position and size with the aspect lock; rotation and the transform buttons.
class TransformToolsGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit TransformToolsGroupBox(QWidget *parent = nullptr);

    QLineEdit *widthEdit = nullptr;
    QLineEdit *heightEdit = nullptr;
    QLineEdit *xEdit = nullptr;
    QLineEdit *yEdit = nullptr;
    QLineEdit *rotationEdit = nullptr;
    QCheckBox *aspectRatioCheckBox = nullptr;
    MV_QPushButton *resetTransformBtn = nullptr;
    MV_QPushButton *zeroPosBtn = nullptr;
    MV_QPushButton *rotateCWBtn = nullptr;
    MV_QPushButton *rotateCCWBtn = nullptr;
    MV_QPushButton *flipHorizontalBtn = nullptr;
    MV_QPushButton *flipVerticalBtn = nullptr;
    QBrush normalBrush;
    QBrush hoverBrush;
    QGroupBox *positionBox = nullptr;
    QGroupBox *transformBox = nullptr;

    void createPositionWidgets();
    void createTransformWidgets();
};

// One row of seven alignment buttons, shown for a multi-selection.
class AlignToolsGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit AlignToolsGroupBox(QWidget *parent = nullptr);

    MV_QPushButton *alignCenterBtn = nullptr;
    MV_QPushButton *alignVCenterBtn = nullptr;
    MV_QPushButton *alignHCenterBtn = nullptr;
    MV_QPushButton *alignTopBtn = nullptr;
    MV_QPushButton *alignBottomBtn = nullptr;
    MV_QPushButton *alignLeftBtn = nullptr;
    MV_QPushButton *alignRightBtn = nullptr;

    void buildUi();
};

class MV_SelectionPropertyWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit MV_SelectionPropertyWidget(QWidget *parent = nullptr);

    // The box of the current document; becomes null when that box is destroyed.
    QPointer<MV_SelectionBox> selectionBox;
    TransformToolsGroupBox *transformTools = nullptr;
    AlignToolsGroupBox *alignTools = nullptr;
    QBrush normalBrush;
    QBrush hoverBrush;

    // Keeps the item when it is a selection box, null otherwise.
    void setSelectionBox(QGraphicsObject *box);
    void connectToScene(QObject *scene);
    void disconnectFromScene(QObject *scene);
    // Sheets, pictures and brushes of the light ("White") or dark ("Black") theme.
    void applyTheme(const QString &theme);

    // Angle in [0, 360) degrees of a transform, or -1 when it is sheared or projective.
    static double rotationAngle(const QTransform &transform);

signals:
    void refreshSelection();
    void selectionBoxChanged(QRectF rect);
    void alignSelectedItems(Qt::Alignment);

public slots:
    void updateSelectionPropertyWidgets();
    void updateModifyToolsTransform();
    void onAspectRatioToggled(bool checked);
    void onXSizeChanged();
    void onYSizeChanged();
    void onResetTransformClicked();
    void onMoveSignal();
    void onRotationChanged();
    void onAlignmentBtnClicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The attached box while it frames a selection in a scene, else null.
    MV_SelectionBox *activeBox() const;
    // Scales the selection to W x H about the reference handle, one undo step.
    void applySize(double width, double height);
    // Sets the box transform and reports the edit as one undo step.
    void transformBox(const QTransform &transform, bool combine);
};
