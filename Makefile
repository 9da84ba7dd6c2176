# For tools that build an engine with make, such as OpenBench workers:
#   make -j [EXE=<output path>] [CXX=<compiler>]
# configures the CMake default preset in a build directory of its own for
# each compiler (no tests, so GoogleTest is not needed), builds the engine and
# copies it to EXE. Development builds use the presets directly.
EXE ?= vexlor
BUILD := build/make-$(notdir $(CXX))

all: $(EXE)

$(BUILD)/CMakeCache.txt:
	cmake --preset default -B $(BUILD) -DCMAKE_CXX_COMPILER=$(CXX) -DBUILD_TESTING=OFF

# cmake decides what is out of date; '+' hands make's job slots to it.
$(EXE): $(BUILD)/CMakeCache.txt FORCE
	+cmake --build $(BUILD) --target vexlor
	cp $(BUILD)/vexlor $@

FORCE:
.PHONY: all FORCE
