# shellcheck shell=bash
# Sourced by the tests that run CMS's own code (bash, set -euo pipefail).
#
# CMS_SOURCE names a tree of CMS's master (its branch main), CMS_151_SOURCE
# one of its release 1.5.1. From a clone of CMS's repository (cms-dev/cms):
#   mkdir cms-main cms-1.5.1
#   git -C CLONE archive main | tar -x -C cms-main        # CMS_SOURCE=$PWD/cms-main
#   git -C CLONE archive v1.5.1 | tar -x -C cms-1.5.1     # CMS_151_SOURCE=$PWD/cms-1.5.1
# Nothing is built or installed from them. Each test runs on every tree that
# is named, and is skipped, with status 77, when none is. CMS's modules run
# under Debian's python3 (CMS_PYTHON overrides it), which must have these
# Debian packages, scripts/lib/cms-modules.sh's (scripts/install-deps.sh test
# installs them):
# shellcheck source=scripts/lib/cms-modules.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/cms-modules.sh"
cms_modules=("${cms_module_packages[@]%%=*}")
cms_debian_packages=("${cms_module_packages[@]#*=}")

cms_checkouts=()

# Fills cms_checkouts, or skips the test.
cms_find_checkouts() {
  local variable path
  for variable in CMS_SOURCE CMS_151_SOURCE; do
    path=${!variable:-}
    [ -n "$path" ] || continue
    if [ ! -f "$path/cms/grading/steps/trusted.py" ]; then
      echo "FAILED: $variable=$path is not a CMS checkout (no cms/grading/steps/trusted.py)"
      exit 1
    fi
    cms_checkouts+=("$(cd "$path" && pwd)")
  done
  if [ ${#cms_checkouts[@]} -eq 0 ]; then
    echo "skipped: no CMS checkout (set CMS_SOURCE to one of CMS's master," \
      "CMS_151_SOURCE to one of v1.5.1)"
    exit 77
  fi
}

# cms_python WORK: makes WORK/venv, a virtual environment of Debian's python3
# that sees Debian's packages (CMS refuses to run outside one), with the
# installed-package record CMS reads its version from; prints its python.
cms_python() {
  local base=${CMS_PYTHON:-/usr/bin/python3} venv=$1/venv site
  if ! "$base" -c 'import importlib, sys; [importlib.import_module(m) for m in sys.argv[1:]]' \
    "${cms_modules[@]}" 2>/dev/null; then
    echo "FAILED: $base lacks modules CMS imports; install ${cms_debian_packages[*]}" >&2
    return 1
  fi
  "$base" -m venv --without-pip --system-site-packages "$venv" >&2
  site=$("$venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
  mkdir -p "$site/cms-0.dist-info"
  printf 'Metadata-Version: 2.1\nName: cms\nVersion: 0\n' > "$site/cms-0.dist-info/METADATA"
  echo "$venv/bin/python"
}

# cms_run PYTHON CHECKOUT ARGS...: tests/cms_checks.py on that checkout, with
# the checkout's sample configuration.
cms_run() {
  local python=$1 checkout=$2 config
  shift 2
  config=$checkout/config/cms.sample.toml                         # master
  [ -f "$config" ] || config=$checkout/config/cms.conf.sample     # 1.5.1
  CMS_CONFIG=$config "$python" "$(dirname "${BASH_SOURCE[0]}")/cms_checks.py" "$1" "$checkout" \
    "${@:2}"
}
