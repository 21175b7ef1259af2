// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The fixed names of the keyed archive format, shared by the archiver and the unarchiver. They
// are the names other readers and writers of the format use, so none of them may change.
namespace scrivlet::ArchiveFormat {

inline const QString kArchiverKey = QStringLiteral("$archiver");
inline const QString kVersionKey = QStringLiteral("$version");
inline const QString kTopKey = QStringLiteral("$top");
inline const QString kObjectsKey = QStringLiteral("$objects");
inline const QString kClassKey = QStringLiteral("$class");
inline const QString kClassNameKey = QStringLiteral("$classname");
inline const QString kClassesKey = QStringLiteral("$classes");
// The placeholder at index 0 of "$objects": a reference to 0 means nil.
inline const QString kNull = QStringLiteral("$null");

inline const QString kArchiverName = QStringLiteral("NSKeyedArchiver");
constexpr qint64 kVersion = 100000;
// The key of the root object in "$top".
inline const QString kRootKey = QStringLiteral("root");

inline const QString kNSObject = QStringLiteral("NSObject");
inline const QString kNSArray = QStringLiteral("NSArray");
inline const QString kNSMutableArray = QStringLiteral("NSMutableArray");
inline const QString kNSString = QStringLiteral("NSString");
inline const QString kNSMutableString = QStringLiteral("NSMutableString");
inline const QString kNSData = QStringLiteral("NSData");
inline const QString kNSMutableData = QStringLiteral("NSMutableData");
inline const QString kNSValue = QStringLiteral("NSValue");

inline const QString kArrayObjectsKey = QStringLiteral("NS.objects");
inline const QString kStringKey = QStringLiteral("NS.string");
inline const QString kDataKey = QStringLiteral("NS.data");
// A geometry value says what it holds in "NS.special"; a point is kind 1 and keeps its text form
// "{x, y}" under "NS.pointval".
inline const QString kValueKindKey = QStringLiteral("NS.special");
inline const QString kPointValueKey = QStringLiteral("NS.pointval");
constexpr qint64 kPointValueKind = 1;

// How many objects deep an archive may go, counted from "$top" along references (a class
// description counts as one level below its object). Our documents use six.
constexpr int kMaxNesting = 32;
// The writer leaves room under its deepest container for a value, its text and their classes.
constexpr int kMaxWriterNesting = kMaxNesting - 4;

} // namespace scrivlet::ArchiveFormat
