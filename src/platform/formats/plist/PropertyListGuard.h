// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// libplist trusts its input more than we can: it recurses once per nesting level (a file of a
// few hundred thousand nested arrays overflows the stack) and expands every reference of a
// binary list into its own copy (forty levels of arrays that each point twice at the next one
// ask for 2^40 nodes). So every list is measured here before libplist sees it, within the
// limits of PropertyList:
//
// - XML: the nesting depth, counted on the raw text. Comments, CDATA sections, processing
//   instructions and the DOCTYPE are skipped the way an XML parser skips them, so markup-like
//   text inside them counts for nothing.
// - Binary: the trailer and offset table, every reachable object's header and bounds, reference
//   cycles, the nesting depth and the size the list expands to once shared objects are copied.
//   Each object is measured once (its height and cost are remembered), so the check is linear
//   in the file and needs five bytes per object.
namespace scrivlet::PropertyListGuard {

// What a list may be. The settings use PropertyList's limits; keyed archives (documents) are
// larger, since they carry pictures, and name their own.
struct Limits {
    qint64 maxBytes = 0;
    // Containers inside containers; the outermost is level 1.
    int maxDepth = 0;
    // The bytes of strings and data plus nodeCost for every node, once shared objects are copied.
    quint32 maxExpandedBytes = 0;
    quint32 nodeCost = 0;
};

// PropertyList's limits.
Limits settingsLimits();

// Empty when `bytes` may be handed to libplist, otherwise the reason it may not, as a clause
// that follows "Could not read ...: ".
QString check(const QByteArray& bytes, const Limits& limits);
QString check(const QByteArray& bytes);

} // namespace scrivlet::PropertyListGuard
