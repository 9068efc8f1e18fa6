#pragma once
// The layers-tree row of one plot object. The object makes its row; the document's
// layers tree shows it, a group's row holds its members' rows.
#include <QTreeWidgetItem>

class MV_PlotObject;

class MV_TreeItem : public QTreeWidgetItem
{
public:
    explicit MV_TreeItem(MV_PlotObject *object);
    ~MV_TreeItem() override;

    MV_PlotObject *plotObject = nullptr;

    // Repaints the row when it belongs to a tree widget.
    void updateRow();
};
