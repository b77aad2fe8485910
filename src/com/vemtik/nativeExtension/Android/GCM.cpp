#include "com/vemtik/nativeExtension/Android/GCM.h"

GCM::GCM(QObject *parent)
    : QObject(parent)
{
}
