# shellcheck shell=bash
# The Python modules CMS's own code imports, each as MODULE=PACKAGE, the
# Debian package that gives it to Debian's python3 (/usr/bin/python3), which
# CMS's code runs under. One table for scripts/install-deps.sh test, which
# installs what is missing, and tests/cms_env.sh, which checks them all
# before it runs CMS's code.
# shellcheck disable=SC2034  # read by the files that source this one
cms_module_packages=(gevent=python3-gevent babel=python3-babel yaml=python3-yaml
  bcrypt=python3-bcrypt Cryptodome=python3-pycryptodome chardet=python3-chardet
  netifaces=python3-netifaces xdg=python3-xdg pkg_resources=python3-pkg-resources
  jinja2=python3-jinja2 markdown_it=python3-markdown-it tornado=python3-tornado
  werkzeug=python3-werkzeug)
