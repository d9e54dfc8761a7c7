/*
 * Collects lines and reports each change through OnChange, once the list already holds its new
 * content.
 */
#include "printing/posprinter/KvPosBuffer.h"

namespace kalvo {

void TKvPosBuffer::Add(const QString& ALinha)
{
    fLinhas << ALinha;
    Mudou();
}

void TKvPosBuffer::AddStrings(const QStringList& ALinhas)
{
    fLinhas << ALinhas;
    Mudou();
}

void TKvPosBuffer::Assign(const QStringList& ALinhas)
{
    fLinhas = ALinhas;
    Mudou();
}

void TKvPosBuffer::Clear()
{
    // No report for an empty list, so a handler that itself calls Clear does not recurse
    // endlessly.
    if (fLinhas.isEmpty())
        return;
    fLinhas.clear();
    Mudou();
}

void TKvPosBuffer::Mudou()
{
    if (OnChange)
        OnChange();
}

} // namespace kalvo
