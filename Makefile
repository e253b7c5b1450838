# The README's commands: `make run` opens the studio, `make test` runs the whole suite, `make package`
# builds the .deb.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test bench package format clean

all: build

deps:
	@tools/install-deps.sh

$(BUILD)/CMakeCache.txt:
	@$(MAKE) --no-print-directory deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/host/veltrane

# Headless when no display is set: the widget and GL tests need an X server.
test: build
	@if [ -z "$$DISPLAY" ]; then \
	  xvfb-run -a -s "-screen 0 1600x1000x24" ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); \
	else \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); \
	fi

bench: build
	@for b in $(BUILD)/bench/*_bench; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; \
	  if [ -z "$$DISPLAY" ]; then xvfb-run -a "$$b"; else "$$b"; fi || exit 1; \
	done

# The Debian package, written to $(BUILD)/veltrane_<version>_<arch>.deb.
package: build
	cmake --build $(BUILD) --target package

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
