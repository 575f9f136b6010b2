#!/bin/sh
# uninstall.sh LIST_TREE ROOT: removes from ROOT each file that LIST_TREE
# holds at the same place (LIST_TREE is what `make install` puts under a
# prefix, installed afresh into an empty directory), then each directory of
# the package's own (named tri2tec*) that is left empty. Shared directories
# such as bin/ stay, even when empty. Says what it removed, or that nothing
# was installed; removing nothing is no failure.
set -eu
tree=$1
root=$2
removed=0
cd "$tree"
for path in $(find . ! -type d | sed 's|^\./||' | sort); do
  if [ -e "$root/$path" ] || [ -L "$root/$path" ]; then
    rm -f "$root/$path"
    echo "removed $root/$path"
    removed=$((removed + 1))
  fi
done
# Deepest first, so that a directory emptied of its own directories goes too.
for dir in $(find . -depth -type d -name 'tri2tec*' | sed 's|^\./||'); do
  if [ -d "$root/$dir" ] && rmdir "$root/$dir" 2>/dev/null; then
    echo "removed $root/$dir/"
  fi
done
if [ "$removed" -eq 0 ]; then
  echo "nothing of tri2tec is installed under $root"
fi
