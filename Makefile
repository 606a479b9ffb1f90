# Korvane: `make` builds, `make test` runs every test headless, `make demo` opens the window on a
# simulated device. `make test SANITIZE=1` builds and tests with ASan and UBSan.

# Every option is passed ON or OFF on every run, so that none is left over in the CMake cache
# from an earlier one, and a change of them reconfigures (see $(BUILD)/make-options below).
SANITIZE ?= 0
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS += -DKORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
BUILD ?= build
CMAKE_FLAGS += -DKORVANE_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

# Debian's hardening flags (packaging/hardening.cmake) in every build but the sanitizer one,
# which brings its own instrumentation, wherever dpkg-buildflags is installed; `make HARDENING=0`
# builds without them. Whether it is installed is asked when the build is configured, after
# `make deps` has installed it.
ifeq ($(SANITIZE),1)
HARDENING ?= 0
else
HARDENING ?= $(if $(shell command -v dpkg-buildflags),1,0)
endif
CMAKE_FLAGS += -DKORVANE_HARDENING=$(if $(filter 1,$(HARDENING)),ON,OFF)

# `make test WERROR=1` (as CI does) fails the build on any compiler warning.
ifeq ($(WERROR),1)
CMAKE_FLAGS += -DKORVANE_WERROR=ON
else
CMAKE_FLAGS += -DKORVANE_WERROR=OFF
endif

SOURCES = $(shell git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
# One clang-format on every release: 14 and 19 lay some constructs out differently, and Debian 12
# and 13 both have 19.
CLANG_FORMAT ?= clang-format-19
JOBS ?= $(shell nproc)

FUZZ_SECONDS ?= 120

.PHONY: all build configure deps test demo run format format-check bench fuzz install clean package test-fresh \
        windows package-windows test-windows

all: build

# What each target needs, installed where missing: `make deps` for building, `make deps-test` for
# the tests, and so on (scripts/install-deps lists the groups).
deps:
	@scripts/install-deps build

deps-%:
	@scripts/install-deps $*

# The options of the last configure. Rewritten only when they change, which makes it newer than
# build.ninja and so configures again.
$(BUILD)/make-options: FORCE
	@mkdir -p $(BUILD)
	@echo '$(CMAKE_FLAGS)' | cmp -s - $@ || echo '$(CMAKE_FLAGS)' >$@

$(BUILD)/build.ninja: $(BUILD)/make-options
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

FORCE:

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

test: deps-test format-check build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# `make test` on a fresh minimal Debian (mmdebstrap) from a clone of the committed HEAD; root.
# `make test-fresh DEBIAN=13` picks the release, 12 or 13; this machine's own by default.
# FRESH names other targets to make there, e.g. FRESH="test-windows WERROR=1".
FRESH ?= test
test-fresh:
	@DEBIAN="$(DEBIAN)" scripts/test-fresh $(FRESH)

demo: deps build
	@scripts/demo $(BUILD)

run: build
	./$(BUILD)/app/korvane

format:
	$(CLANG_FORMAT) -i $(SOURCES)

format-check:
	$(CLANG_FORMAT) --dry-run --Werror $(SOURCES)

# Google Benchmark may have come just now, after the build was configured without it.
bench: deps-bench configure
	cmake $(BUILD) >/dev/null
	cmake --build $(BUILD)
	@scripts/bench $(BUILD)

# Installs under PREFIX (default /usr/local), staged under DESTDIR when that is set.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# libFuzzer on the port-number conversion and the receive path, FUZZ_SECONDS per target.
fuzz: deps-fuzz
	CC=clang-19 CXX=clang++-19 cmake -S . -B build-fuzz -G Ninja -DKORVANE_FUZZ=ON \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz --target port_number_fuzzer receive_fuzzer
	scripts/fuzz build-fuzz $(FUZZ_SECONDS)

# korvane_<version>_<arch>.deb in $(BUILD), for `apt-get install ./korvane_*.deb`.
package: deps-package build
	cd $(BUILD) && cpack -G DEB

# Windows, cross-built from here: `make windows` leaves build-windows/Korvane, korvane.exe with
# every DLL beside it (the first run builds Qt for Windows into a cache, see README);
# `make package-windows` makes its installer and zip; `make test-windows` runs the Windows tests
# under Wine.
WINDOWS_BUILD ?= build-windows

windows: deps-windows configure
	@KORVANE_QT_JOBS=$(JOBS) scripts/build-windows $(BUILD) $(WINDOWS_BUILD) $(WERROR)

package-windows: windows
	@scripts/package-windows $(WINDOWS_BUILD)

test-windows: deps-test-windows package-windows
	cmake --build $(BUILD) --target tst_wine_end_to_end
	@KORVANE_QT_JOBS=$(JOBS) scripts/test-windows $(BUILD) $(WINDOWS_BUILD) $(JOBS)

clean:
	rm -rf build build-sanitize build-fuzz $(WINDOWS_BUILD)
