// Shared by the model data fuzzers: reads every field, row and string of a
// block through the accessors, so that the sanitizers see any read outside it.
#pragma once

#include <cstdlib>
#include <initializer_list>

#include "model_data.h"

// The walk turns a model block into one number by following its counts and offsets through the
// accessors and scanning strings up to their terminators, so a bad offset or a missing terminator
// shows up as a read outside the block. The sum means nothing in itself; the fuzzers store it in a
// volatile so that the reads are not optimised away. The block must not be null, and it stays the
// caller's to free.
inline size_t WalkString(LPCWSTR s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

inline size_t WalkModel(const MODELDATA* m) {
    size_t sum = WalkString(GetModelFriendlyName(m)) + WalkString(GetModelPrinterName(m));
    for (DWORD i = 0; i < ModelTableCount(m, MT_MEMORYSIZE); i++) sum += GetModelMemory(m, i)->adwLimit[5];
    for (DWORD i = 0; i < ModelTableCount(m, MT_RESOLUTION); i++) {
        const MODELRESOLUTION* r = GetModelResolution(m, i);
        sum += WalkString(ModelString(m, r->offPattern)) + WalkString(ModelString(m, r->offPatternXp)) + r->dwGammaXp;
    }
    // These tables share the MODELWORD row, so one loop can serve them.
    for (MODELTABLE t :
         {MT_SUPPORTFEATURE, MT_INPUTSLOT, MT_INPUTDEVICE, MT_OPTIONDEVICE, MT_FORMDEVICE, MT_APPLICATION})
        for (DWORD i = 0; i < ModelTableCount(m, t); i++)
            sum += WalkString(ModelString(m, GetModelWord(m, t, i)->offName));
    for (MODELTABLE t : {MT_FORMPORT, MT_FORMLAND, MT_FORMPORTCOMPATIBLE, MT_FORMLANDCOMPATIBLE})
        for (DWORD i = 0; i < ModelTableCount(m, t); i++) {
            const MODELFORM* f = GetModelForm(m, t, i);
            sum += WalkString(ModelString(m, f->offName)) + f->dwBottom;
        }
    // A block may lack its defaults, so the pointers are tested before use.
    if (const MODELMEMORY* d = GetModelDefaultMemory(m)) sum += d->adwLimit[5];
    if (const MODELWORD* s = GetModelDefaultInputSlot(m)) sum += WalkString(ModelString(m, s->offName));
    if (const MODELFORM* f = GetModelDefaultForm(m)) sum += WalkString(ModelString(m, f->offName)) + f->dwBottom;
    // The lookups run for the reads their name searches make, and a miss is no error. Starting the
    // slot at zero keeps the sum defined when nothing matches.
    DEVSLOT slot = {0, 0};
    DWORD current = 3;
    GetInputDeviceChoice(&slot, &current, u"Feeder2", m);
    GetOptionDeviceChoice(&slot, nullptr, u"Duplex", m);
    FindModelForm(m, MT_FORMPORT, u"A4");
    return sum + slot.wValue;
}
