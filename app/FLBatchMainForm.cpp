/*
 * Defines the batch window and its global pointer, which starts null.
 */
#include "FLBatchMainForm.h"

TFLBatchFrm *FLBatchFrm = nullptr;

TFLBatchFrm::TFLBatchFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName("FLBatchFrm");
}
