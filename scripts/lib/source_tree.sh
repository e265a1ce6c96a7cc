# Sourced by scripts/release and scripts/check-release, which must agree on
# whether a release holds the source tarball (git's archive of HEAD).
#
#   sources_are_git_work_tree   true when the current folder is the top of a
#                               git work tree with a commit; false for an
#                               unpacked source tarball, also one unpacked
#                               inside another git work tree, or where git
#                               is missing
sources_are_git_work_tree() {
    git rev-parse --verify -q HEAD >/dev/null 2>&1 &&
        [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]
}
