// Placeholders of the built-in commands that are not built yet: each
// answers UNDEFINED_CUST, as a code without a command does. A command family
// that builds its commands removes their placeholders from this file.
// (Every command of the table is built now.)
