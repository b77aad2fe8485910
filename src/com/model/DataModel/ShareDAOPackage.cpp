// The package build: being written.
#include "com/model/DataModel/SharePackageWork.h"

void SharePackageWork::build(const QString &noteID)
{
    m_noteID = noteID;
}

void SharePackageWork::deleteDefaultQuickNote() { }
