// String-literal handles of the interface's texts: row n of effect/tables/string_literals.cpp is handle
// 10000 + n.
