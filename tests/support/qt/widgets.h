// Small helpers for widget tests.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

namespace qv::test {

// The child with this object name, failing the test when it is missing.
template <class T>
T* child(QObject* parent, const char* name) {
  T* found = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}
template <class T>
T* child(QObject& parent, const char* name) {
  return child<T>(&parent, name);
}

}  // namespace qv::test
