// The assembler's error numbers by name, for the tests' expected errors.
#pragma once

#include "state.h"

using korlin::E_FWDREF;
using korlin::E_NOLABEL;
using korlin::E_OPCODE;
using korlin::E_RANGE;
using korlin::E_REDEF;
using korlin::E_REGSIZE;
using korlin::E_SYNTAX;
using korlin::E_UNDEF;
